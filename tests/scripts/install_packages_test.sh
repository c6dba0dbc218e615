#!/usr/bin/env bash
# Runs scripts/install-packages as a user who is not root, with a stand-in sudo that records what
# it is asked to run, and with no sudo at all. Nothing is installed. Usage: TEST INSTALLER
set -euo pipefail
installer=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
# A copy the other user can run wherever the checkout lies (a clone in a private folder too).
cp "$installer" "$scratch/install-packages"
chmod 755 "$scratch/install-packages"
installer=$scratch/install-packages
# An installed package and a missing one, each named twice across two lists.
printf 'dpkg\nvorlix-no-such-package # comment\n' >"$scratch/a.txt"
printf '# a list\nvorlix-no-such-package\ndpkg\n' >"$scratch/b.txt"
mkdir "$scratch/bin"
cat >"$scratch/bin/sudo" <<'SUDO'
#!/bin/sh
echo "$*" >>"$(dirname "$0")/../sudo.log"
SUDO
chmod 755 "$scratch/bin/sudo"
touch "$scratch/sudo.log"
chmod 666 "$scratch/sudo.log"
chmod 644 "$scratch"/*.txt

# as_user PATH: runs the installer on both lists as a user who is not root, with that PATH.
as_user() {
    local drop=()
    [ "$(id -u)" -ne 0 ] || drop=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    "${drop[@]}" env -i PATH="$1" "$installer" "$scratch/a.txt" "$scratch/b.txt"
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# With sudo: each missing package is listed once, and the installer's setting goes through sudo.
out=$(as_user "$scratch/bin:/usr/bin:/bin" 2>&1) || fail "with sudo it failed: $out"
[ "$out" = "Installing: vorlix-no-such-package" ] || fail "with sudo it said: $out"
expected="apt-get update
env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends vorlix-no-such-package"
[ "$(cat "$scratch/sudo.log")" = "$expected" ] || fail "sudo was asked: $(cat "$scratch/sudo.log")"

# Without sudo: it stops with the command to run as root.
status=0
out=$(as_user "/usr/bin:/bin" 2>&1) || status=$?
[ $status -eq 1 ] || fail "without sudo it exited $status: $out"
grep -qx '    apt-get update && apt-get install -y --no-install-recommends vorlix-no-such-package' \
    <<<"$out" || fail "without sudo it said: $out"
grep -q 'run this as root' <<<"$out" || fail "without sudo it said: $out"
echo "ok"
