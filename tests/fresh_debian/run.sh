#!/usr/bin/env bash
# What a player and a packager meet on fresh minimal Debian 12 machines, each a root made with
# debootstrap (minbase and git, as the README asks for): in a fresh clone of this repository's
# branch, each of scripts/play, scripts/play --practice, scripts/package and scripts/build-windows
# works as the first command; the package, installed in a root of its own, shows the menu's
# Japanese in glyphs; lintian reports nothing about it; its AppStream metadata validates; and
# `man vorlix` and `man vorlix-cpu` print no warning in the C and C.UTF-8 locales.
#
# Run as root, on a Debian 12 machine with Xvfb, xdotool and ImageMagick; it needs the network
# (the Debian mirror), 40 to 90 minutes and some 10 GB of disk. Each check runs in an overlay on
# one base root, so that it starts from the fresh machine; downloaded packages are shared between
# them. The programs show on a virtual display of this machine's. Every step has a time limit; the
# roots are removed at the end, the logs, screenshots and package kept in the work folder.
#
# Usage: tests/fresh_debian/run.sh [--mirror URL] [--work DIR] [--jobs N]
#   --mirror  the Debian mirror (default http://deb.debian.org/debian)
#   --work    where the roots, logs and pictures go (default a new folder under $TMPDIR or /tmp)
#   --jobs    compile jobs in each build (default 6)
# Exits 0 when every check passed, 1 when one failed, 2 on bad usage or a missing tool.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
mirror=http://deb.debian.org/debian
work=
jobs=6
while [ $# -gt 0 ]; do
    case "$1" in
    --mirror) mirror=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) sed -n 's/^# Usage: /usage: /p' "$0" >&2; exit 2 ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "run this as root: it makes Debian roots with debootstrap and mounts in them" >&2
    exit 2
fi
for tool in debootstrap Xvfb xdotool import python3 git; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: apt-get install debootstrap xvfb xdotool imagemagick python3 git" >&2
        exit 2
    fi
done
branch=$(git -C "$source_dir" rev-parse --abbrev-ref HEAD)
if ! git -C "$source_dir" diff --quiet HEAD; then
    echo "note: the clone holds what is committed on $branch; changes not committed are left out"
fi
[ -n "$work" ] || work=$(mktemp -d "${TMPDIR:-/tmp}/vorlix-fresh-debian.XXXXXX")
mkdir -p "$work/roots" "$work/logs" "$work/pictures" "$work/apt-archives/partial"
work=$(cd "$work" && pwd)
results=()
failed=0
started=()
display=

# The mount points under a folder, deepest first.
mounts_under() {
    awk -v folder="$1/" 'index($2, folder) == 1 { print $2 }' /proc/self/mounts | sort -r
}

# Ends the processes started for a check: its own process group, then anything still running in
# its root (the computer opponent the program started, say).
stop_root_processes() {
    local root=$1 pid
    for pid in /proc/[0-9]*; do
        pid=${pid#/proc/}
        if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
            kill -KILL "$pid" 2>/dev/null
        fi
    done
}

# Unmounts everything under a root and removes it; a root with a mount left is kept, never removed
# through it.
remove_root() {
    local name=$1 folder="$work/roots/$1" mount
    [ -d "$folder" ] || return 0
    stop_root_processes "$folder/merged"
    for mount in $(mounts_under "$folder"); do
        umount -l "$mount" 2>/dev/null
    done
    if [ -n "$(mounts_under "$folder")" ]; then
        echo "note: something is still mounted under $folder; it is left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$folder"
}

finish() {
    local pid folder
    for pid in "${started[@]}"; do
        kill -- -"$pid" 2>/dev/null
    done
    for folder in "$work"/roots/*/; do
        folder=$(basename "$folder")
        [ "$folder" = base ] || [ "$folder" = "*" ] || remove_root "$folder"
    done
    remove_root base
    [ -z "$display" ] || kill "$xvfb" 2>/dev/null
}
trap finish EXIT

record() {
    local name=$1 status=$2 detail=$3
    results+=("$(printf '%-44s %s  %s' "$name" "$status" "$detail")")
    [ "$status" = ok ] || failed=1
    echo "== $name: $status $detail"
}

start_display() {
    local fifo="$work/display-number"
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    display=$(timeout 30 head -n 1 "$fifo")
    rm -f "$fifo"
    [ -n "$display" ] || { echo "Xvfb gave no display" >&2; exit 2; }
    export DISPLAY=":$display"
}

make_base() {
    local base="$work/roots/base"
    echo "== making the base root with debootstrap from $mirror"
    if ! timeout 1800 debootstrap --variant=minbase --include=git,ca-certificates bookworm \
        "$base" "$mirror" >"$work/logs/debootstrap.log" 2>&1; then
        tail -n 20 "$work/logs/debootstrap.log"
        record "debootstrap bookworm minbase" FAILED "see logs/debootstrap.log"
        exit 1
    fi
    cp /etc/resolv.conf "$base/etc/resolv.conf"
    # The packages each root downloads go to one folder that all of them share.
    rm -rf "$base/var/cache/apt/archives"
    mkdir -p "$base/var/cache/apt/archives"
    record "debootstrap bookworm minbase" ok "$(chroot "$base" dpkg-query -W | wc -l) packages"
}

# new_root NAME: a fresh machine, an overlay on the base root with /proc, /sys and /dev; prints
# its folder.
new_root() {
    local folder="$work/roots/$1"
    mkdir -p "$folder/upper" "$folder/work" "$folder/merged"
    mount -t overlay overlay -o "lowerdir=$work/roots/base,upperdir=$folder/upper,workdir=$folder/work" \
        "$folder/merged"
    local root="$folder/merged"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    mount --make-rslave "$root/dev"
    mount --bind "$work/apt-archives" "$root/var/cache/apt/archives"
    echo "$root"
}

# in_root ROOT SECONDS COMMAND: runs a shell command in the root as its root user, with a clean
# environment, in the clone's folder when there is one.
in_root() {
    local root=$1 seconds=$2 command=$3
    timeout --kill-after=30 "$seconds" chroot "$root" env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        DISPLAY="$DISPLAY" NO_AT_BRIDGE=1 CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
        bash -c "cd /root/vorlix 2>/dev/null || cd /root; $command"
}

# The programs started in the background run in_root in a shell of their own.
export -f in_root
export jobs

clone_into() {
    local root=$1
    git clone --quiet --no-local --branch "$branch" "$source_dir" "$root/root/vorlix"
}

# window_of TITLE SECONDS: the id of the visible window of that title once it shows, or nothing.
window_of() {
    timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

running_in() {
    local root=$1 name=$2 pid
    for pid in /proc/[0-9]*; do
        if [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] &&
            [ "$(cat "$pid/comm" 2>/dev/null)" = "$name" ]; then
            return 0
        fi
    done
    return 1
}

# check_play NAME ARGUMENTS: scripts/play as a fresh clone's first command shows the game's window.
check_play() {
    local name=$1 arguments=$2 root log window status
    root=$(new_root "$name")
    clone_into "$root"
    log="$work/logs/$name.log"
    echo "== $name: scripts/play $arguments"
    setsid bash -c "in_root '$root' 3600 'exec scripts/play $arguments'" >"$log" 2>&1 &
    local pid=$!
    started+=("$pid")
    window=$(window_of '^VORLIX K/8$' 3600)
    if [ -z "$window" ]; then
        tail -n 15 "$log"
        record "scripts/play $arguments" FAILED "no window; see logs/$name.log"
        kill -- -"$pid" 2>/dev/null
        remove_root "$name"
        return
    fi
    # The practice opponent connects within a few seconds; a failure would open an ERROR box.
    sleep 10
    import -window "$window" "$work/pictures/$name.png" 2>/dev/null
    status=ok
    detail="the window shows (pictures/$name.png)"
    if [ -n "$(window_of '^ERROR$' 1)" ]; then
        status=FAILED
        detail="an ERROR box opened; see logs/$name.log"
    elif [ -n "$arguments" ] && ! running_in "$root" vorlix-cpu; then
        status=FAILED
        detail="the computer opponent is not running; see logs/$name.log"
    elif [ -n "$arguments" ]; then
        detail="$detail, vorlix-cpu runs beside it"
    fi
    record "scripts/play $arguments" "$status" "$detail"
    kill -- -"$pid" 2>/dev/null
    remove_root "$name"
}

# first_command NAME COMMAND: a fresh root with a fresh clone, which runs the command first, its
# output in logs/NAME.log; sets root to the root's folder and status to the command's exit status.
first_command() {
    root=$(new_root "$1")
    clone_into "$root"
    echo "== $1: $2"
    in_root "$root" 3600 "$2" >"$work/logs/$1.log" 2>&1
    status=$?
}

check_package() {
    local root status
    first_command package scripts/package
    if [ $status -ne 0 ] || ! ls "$root"/root/vorlix/build/vorlix_*.deb >/dev/null 2>&1; then
        tail -n 15 "$work/logs/package.log"
        record "scripts/package" FAILED "exit $status; see logs/package.log"
        remove_root package
        return
    fi
    cp "$root"/root/vorlix/build/vorlix_*.deb "$work/"
    record "scripts/package" ok "exit 0, $(basename "$work"/vorlix_*.deb)"

    # As a user, as lintian asks to be run: as root it warns of that.
    in_root "$root" 600 'cp build/vorlix_*.deb /tmp/ && chmod a+r /tmp/vorlix_*.deb && cd /tmp &&
        HOME=/tmp setpriv --reuid=65534 --regid=65534 --clear-groups \
            lintian --fail-on warning,error /tmp/vorlix_*.deb' >"$work/logs/lintian.log" 2>&1
    status=$?
    if [ $status -eq 0 ] && [ ! -s "$work/logs/lintian.log" ]; then
        record "lintian" ok "exit 0, nothing reported"
    else
        cat "$work/logs/lintian.log"
        record "lintian" FAILED "exit $status; see logs/lintian.log"
    fi
    in_root "$root" 600 'rm -rf /tmp/unpacked && dpkg-deb -x build/vorlix_*.deb /tmp/unpacked &&
        appstreamcli validate --no-net /tmp/unpacked/usr/share/metainfo/*.xml' \
        >"$work/logs/appstream.log" 2>&1
    status=$?
    if [ $status -eq 0 ]; then
        record "appstreamcli validate" ok "exit 0: $(tail -n 1 "$work/logs/appstream.log")"
    else
        cat "$work/logs/appstream.log"
        record "appstreamcli validate" FAILED "exit $status; see logs/appstream.log"
    fi
    remove_root package
}

check_build_windows() {
    local root status
    first_command windows scripts/build-windows
    if [ $status -eq 0 ] && [ -f "$root/root/vorlix/build/windows/vorlix-windows.zip" ]; then
        record "scripts/build-windows" ok \
            "exit 0, $(tail -n 1 "$work/logs/windows.log" | sed 's|/root/vorlix/||g')"
    else
        tail -n 15 "$work/logs/windows.log"
        record "scripts/build-windows" FAILED "exit $status; see logs/windows.log"
    fi
    remove_root windows
}

# The installed game's menu in glyphs: its window with the system's fonts, and once more with the
# Japanese ones hidden, which shows what boxes look like there.
picture_installed_game() {
    local root=$1 name=$2 fonts=$3 pid window
    setsid bash -c "in_root '$root' 120 '$fonts exec /usr/games/vorlix'" \
        >"$work/logs/installed-$name.log" 2>&1 &
    pid=$!
    started+=("$pid")
    window=$(window_of '^VORLIX K/8$' 60)
    if [ -n "$window" ]; then
        # The first start of a root's programs builds the font cache before the window is drawn.
        for _ in $(seq 60); do
            import -window "$window" -depth 8 "ppm:$work/pictures/installed-$name.ppm" 2>/dev/null
            python3 "$here/menu_glyphs.py" --drawn "$work/pictures/installed-$name.ppm" && break
            sleep 1
        done
        convert "$work/pictures/installed-$name.ppm" "$work/pictures/installed-$name.png" 2>/dev/null
    fi
    # The program runs under timeout, in a process group of its own; its window must be gone
    # before the next one is looked for.
    stop_root_processes "$root"
    kill -- -"$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    for _ in $(seq 20); do
        [ -z "$(xdotool search --onlyvisible --name '^VORLIX K/8$' 2>/dev/null)" ] && break
        sleep 0.5
    done
    [ -n "$window" ]
}

check_installed() {
    local root status deb locale page
    root=$(new_root installed)
    deb=$(basename "$work"/vorlix_*.deb)
    cp "$work/$deb" "$root/tmp/"
    echo "== installed: apt-get install ./$deb in a fresh root"
    in_root "$root" 1800 "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y /tmp/$deb" \
        >"$work/logs/install.log" 2>&1
    status=$?
    if [ $status -ne 0 ]; then
        tail -n 15 "$work/logs/install.log"
        record "apt-get install ./$deb" FAILED "exit $status; see logs/install.log"
        remove_root installed
        return
    fi
    record "apt-get install ./$deb" ok \
        "exit 0, $(grep -c '^Setting up' "$work/logs/install.log") packages set up, fonts: $(in_root "$root" 60 \
        "dpkg-query -W -f '\${Package} ' 'fonts-*' 2>/dev/null")"

    cat >"$root/tmp/no-japanese-fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>/tmp/fc-cache</cachedir></fontconfig>
CONF
    if picture_installed_game "$root" fonts "" &&
        picture_installed_game "$root" no-japanese-fonts "FONTCONFIG_FILE=/tmp/no-japanese-fonts.conf"; then
        python3 "$here/menu_glyphs.py" "$work/pictures/installed-fonts.ppm" \
            "$work/pictures/installed-no-japanese-fonts.ppm" >"$work/logs/menu-glyphs.log" 2>&1
        status=$?
        cat "$work/logs/menu-glyphs.log"
        if [ $status -eq 0 ]; then
            record "the installed game's menu in glyphs" ok "(pictures/installed-fonts.png)"
        else
            record "the installed game's menu in glyphs" FAILED "see logs/menu-glyphs.log"
        fi
    else
        record "the installed game's menu in glyphs" FAILED "no window; see logs/installed-*.log"
    fi

    in_root "$root" 900 'DEBIAN_FRONTEND=noninteractive apt-get install -y man-db' \
        >"$work/logs/man-db.log" 2>&1
    for page in vorlix vorlix-cpu; do
        for locale in C C.UTF-8; do
            in_root "$root" 120 "LANG=$locale LC_ALL=$locale man $page" \
                >"$work/logs/man-$page-$locale.out" 2>"$work/logs/man-$page-$locale.err"
            status=$?
            if [ $status -eq 0 ] && [ ! -s "$work/logs/man-$page-$locale.err" ] &&
                [ -s "$work/logs/man-$page-$locale.out" ]; then
                record "man $page under LANG=$locale" ok \
                    "exit 0, $(wc -l <"$work/logs/man-$page-$locale.out") lines, no warning"
            else
                cat "$work/logs/man-$page-$locale.err"
                record "man $page under LANG=$locale" FAILED \
                    "exit $status, $(wc -l <"$work/logs/man-$page-$locale.err") lines of warnings"
            fi
        done
    done
    remove_root installed
}

start_display
make_base
check_play play ""
check_play practice "--practice"
check_package
check_build_windows
if ls "$work"/vorlix_*.deb >/dev/null 2>&1; then
    check_installed
else
    record "the installed package" FAILED "no package was built"
fi

echo
echo "Results (logs and pictures in $work):"
printf '  %s\n' "${results[@]}"
exit $failed
