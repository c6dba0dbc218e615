#!/bin/sh
# Runs a test program in a network namespace of its own whose range of local ports is small
# (30 ports), so that servers started together that each took a port the system chose would
# meet in it at once if any of them probed for a port and bound it again later. Skips (77) where
# a namespace cannot be made (not root, no unshare).
#   in_small_port_range.sh PROGRAM [ARGUMENTS...]
set -eu
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null 2>&1; then
    echo "skipped: a network namespace of the test's own needs root and unshare"
    exit 77
fi
exec unshare --net -- sh -c '
    ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null || true
    echo "40000 40029" >/proc/sys/net/ipv4/ip_local_port_range
    exec "$@"' sh "$@"
