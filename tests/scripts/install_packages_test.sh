#!/usr/bin/env bash
# Runs scripts/install-packages on a PATH of its own: the shell and env, and stand-ins for id,
# dpkg-query, sudo and apt-get that record what they are asked, so that nothing is installed and
# the machine's own sudo and apt-get are never reached, whoever runs the test. Each case sets the
# user (root or not), the sudo there is (none, one that allows, one that asks for a password, one
# that refuses) and whether a terminal is there to type a password on.
# Usage: TEST INSTALLER
set -euo pipefail
installer=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tools=$scratch/tools
mkdir "$tools" "$scratch/sudo"
ln -s "$(command -v bash)" "$tools/bash"
ln -s "$(command -v env)" "$tools/env"
log=$scratch/calls.log

# stand_in PATH BODY: a /bin/sh script; it never runs what it is asked to.
stand_in() {
    printf '#!/bin/sh\n%s\n' "$2" >"$1"
    chmod 755 "$1"
}
# The user is the number in the file uid.
stand_in "$tools/id" "[ \"\$1\" = -u ] || exit 1
read -r uid <'$scratch/uid'
echo \"\$uid\""
# dpkg is installed, nothing else is.
stand_in "$tools/dpkg-query" "for name; do :; done
[ \"\$name\" = dpkg ] && printf installed && exit 0
echo \"dpkg-query: no packages found matching \$name\" >&2
exit 1"
stand_in "$tools/apt-get" "echo \"apt-get \$*\${DEBIAN_FRONTEND:+ (DEBIAN_FRONTEND=\$DEBIAN_FRONTEND)}\" >>'$log'"
# sudo as the file sudo-mode says: allows (no password), asks (takes the password typed), refuses.
stand_in "$scratch/sudo/sudo" "echo \"sudo \$*\" >>'$log'
read -r mode <'$scratch/sudo-mode'
case \"\$1:\$mode\" in
-n:allows | -v:asks) exit 0 ;;
-n:*) echo 'sudo: a password is required' >&2; exit 1 ;;
-v:*) echo 'sudo: 3 incorrect password attempts' >&2; exit 1 ;;
esac"

# An installed package and a missing one, each named twice across two lists; and a list of only
# what is installed.
printf 'dpkg\nvorlix-no-such-package # comment\n' >"$scratch/a.txt"
printf '# a list\nvorlix-no-such-package\ndpkg\n' >"$scratch/b.txt"
printf 'dpkg\n' >"$scratch/installed.txt"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# run UID SUDO TERMINAL LIST...: runs the installer as user UID, with SUDO (none, allows, asks or
# refuses) on its PATH, on a terminal (yes) or with none (no); sets status, out (what it printed,
# both streams) and calls (what the stand-ins were asked).
run() {
    local uid=$1 mode=$2 terminal=$3 path=$tools
    shift 3
    echo "$uid" >"$scratch/uid"
    echo "$mode" >"$scratch/sudo-mode"
    [ "$mode" = none ] || path=$scratch/sudo:$tools
    : >"$log"
    status=0
    if [ "$terminal" = yes ]; then
        local command
        command=$(printf '%q ' env -i PATH="$path" "$installer" "$@")
        out=$(script -qec "$command" /dev/null </dev/null 2>&1) || status=$?
        out=${out//$'\r'/}
    else
        # A session of its own has no terminal.
        out=$(setsid -w env -i PATH="$path" "$installer" "$@" </dev/null 2>&1) || status=$?
    fi
    calls=$(cat "$log")
}
lists=("$scratch/a.txt" "$scratch/b.txt")
install_calls="apt-get update
env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends vorlix-no-such-package"
root_command="    apt-get update && apt-get install -y --no-install-recommends vorlix-no-such-package"
missing="These Debian packages are missing: vorlix-no-such-package"

# Each case: user, sudo, terminal | exit status | what it prints | what the stand-ins are asked.
check() {
    local name=$1 want_status=$2 want_out=$3 want_calls=$4
    [ "$status" = "$want_status" ] || fail "$name: exit status $status, not $want_status: $out"
    [ "$out" = "$want_out" ] || fail "$name: it printed
$out
and not
$want_out"
    [ "$calls" = "$want_calls" ] || fail "$name: the stand-ins were asked
$calls
and not
$want_calls"
}

run 1000 allows no "${lists[@]}"
check "a user whom sudo allows" 0 "Installing: vorlix-no-such-package" "sudo -n true
$(sed 's/^/sudo /' <<<"$install_calls")"

run 1000 allows no "$scratch/installed.txt"
check "nothing missing" 0 "" ""

run 1000 none no "${lists[@]}"
check "a user without sudo" 1 "$missing
There is no sudo here; run this as root, then run this command again:
$root_command" ""

run 1000 asks no "${lists[@]}"
check "sudo asks for a password, and there is no terminal" 1 "$missing
sudo asks for a password, and there is no terminal to type it on; run this as root, then run this command again:
$root_command" "sudo -n true"

run 1000 asks yes "${lists[@]}"
check "sudo asks for a password on a terminal, and takes it" 0 \
    "Installing: vorlix-no-such-package" "sudo -n true
sudo -v
$(sed 's/^/sudo /' <<<"$install_calls")"

run 1000 refuses yes "${lists[@]}"
check "sudo refuses on a terminal" 1 "sudo: 3 incorrect password attempts
$missing
sudo refused; run this as root, then run this command again:
$root_command" "sudo -n true
sudo -v"

run 0 allows no "${lists[@]}"
check "root" 0 "Installing: vorlix-no-such-package" "apt-get update
apt-get install -y --no-install-recommends vorlix-no-such-package (DEBIAN_FRONTEND=noninteractive)"
echo "ok"
