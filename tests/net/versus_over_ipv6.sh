#!/bin/sh
# A versus game across two network namespaces joined by a veth pair that carries IPv6 alone
# (unique local addresses fd00:21::1 and fd00:21::2, no IPv4 address on either end): the
# computer's server listens on every address in the first; a computer client in the second
# connects to [fd00:21::1]:50000 and plays a game to one winner; then a client beside the server
# plays one over IPv4 (127.0.0.1) with the same server. The namespaces go with the test, however
# it ends. Skips (77) where they cannot be made (not root, no ip netns).
#   versus_over_ipv6.sh VORLIX_CPU VORLIX_PEER
set -eu
cpu=$1
peer=$2
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null 2>&1 || ! ip netns list >/dev/null 2>&1; then
    echo "skipped: network namespaces of the test's own need root and ip netns"
    exit 77
fi
server_ns=vorlix-v6s-$$
client_ns=vorlix-v6c-$$
work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    ip netns delete "$server_ns" 2>/dev/null || true
    ip netns delete "$client_ns" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

if ! ip netns add "$server_ns" || ! ip netns add "$client_ns" ||
    ! ip link add v6s$$ netns "$server_ns" type veth peer name v6c$$ netns "$client_ns"; then
    echo "skipped: the namespaces or their veth pair could not be made"
    exit 77
fi
ip -n "$server_ns" link set lo up
ip -n "$client_ns" link set lo up
ip -n "$server_ns" addr add fd00:21::1/64 dev v6s$$ nodad
ip -n "$client_ns" addr add fd00:21::2/64 dev v6c$$ nodad
ip -n "$server_ns" link set v6s$$ up
ip -n "$client_ns" link set v6c$$ up
if ip -n "$client_ns" -4 addr show dev v6c$$ | grep -q inet; then
    echo "FAIL: the link carries an IPv4 address"
    exit 1
fi
# The link carries packets once both ends are up.
tries=0
until ip -n "$client_ns" link show v6c$$ | grep -q LOWER_UP &&
    ip -n "$server_ns" link show v6s$$ | grep -q LOWER_UP; do
    tries=$((tries + 1))
    if [ "$tries" -ge 50 ]; then
        echo "FAIL: the veth pair never came up"
        exit 1
    fi
    sleep 0.1
done

ip netns exec "$server_ns" timeout 240 "$cpu" --serve 50000 --games 2 --level 4 --strength 3 \
    --seed 3 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
tries=0
until grep -q '^listening 50000$' "$work/server.out"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ] || ! kill -0 "$server_pid" 2>/dev/null; then
        echo "FAIL: the server never listened"
        cat "$work/server.err"
        exit 1
    fi
    sleep 0.1
done

status=0
ip netns exec "$client_ns" timeout 120 "$cpu" --connect '[fd00:21::1]:50000' --games 1 \
    --level 4 --strength 1 --seed 4 >"$work/ipv6.out" 2>"$work/ipv6.err" || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: the client over IPv6 ended with $status"
    cat "$work/ipv6.err"
    exit 1
fi
status=0
ip netns exec "$server_ns" timeout 120 "$peer" client 127.0.0.1 50000 4 90 --rise-every 15 \
    --seed 7 >"$work/ipv4.out" 2>"$work/ipv4.err" || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: the client over IPv4 ended with $status"
    cat "$work/ipv4.err"
    exit 1
fi
wait "$server_pid" || status=$?
server_pid=
if [ "$status" -ne 0 ]; then
    echo "FAIL: the server ended with $status"
    cat "$work/server.err"
    exit 1
fi

# Each game has one winner: 2 is "you win", 3 "you lose".
results() { sed -n 's/^result \([0-9]*\)$/\1/p' "$1" | tr '\n' ' '; }
server=$(results "$work/server.out")
ipv6=$(results "$work/ipv6.out")
ipv4=$(results "$work/ipv4.out")
echo "server: $server; over IPv6: $ipv6; over IPv4: $ipv4"
first=${server%% *}
rest=${server#* }
second=${rest%% *}
one_winner() { [ "$1" = 2 ] && [ "$2" = 3 ] || { [ "$1" = 3 ] && [ "$2" = 2 ]; }; }
if ! one_winner "$first" "${ipv6% }" || ! one_winner "$second" "${ipv4% }"; then
    echo "FAIL: a game without one winner"
    exit 1
fi
echo "ok: one game over IPv6 across the namespaces, one over IPv4 with the same server"
