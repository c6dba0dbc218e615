#!/bin/sh
# The router lab: two homes behind routers that do NAT with nftables, on an "internet" segment,
# all in network namespaces the lab makes itself and that go with it. Home A's router runs
# miniupnpd with UPnP on and NAT-PMP off, then the reverse: a server of the game behind it asks
# for its port, says where a friend reaches it, and a client behind home B's router connects to
# that address and plays a whole versus game to one winner. The mapping is listed in A's router
# while the server runs and gone within seconds after its program ends (after its games, or when
# it is told to stop). A short lease stays while its holder renews it and lapses once the holder
# is killed. With no router daemon the server says that the port is not reachable from outside,
# and still serves its own home. The probe measures the time to the router's answer and
# the pace of the ticks meanwhile; the lab prints those figures and asserts none of them.
#
# miniupnpd maps nothing for an external address in a reserved range, so the internet segment
# uses 198.20.0.0/24, next to the benchmarking range; like every address here it exists only
# inside the lab's namespaces.
#
# Given the Windows program, and where Wine and Xvfb are installed, the Windows server does the
# same under Wine behind router A with UPnP: the mapping listed while it waits, the client behind
# router B brought to level selection through it, and the mapping gone once its window is closed.
#
# Needs root, unshare, ip, nft and miniupnpd; skips (77) otherwise.
#   router_lab.sh VORLIX_CPU ROUTER_PROBE [VORLIX_EXE]
set -eu
CPU=$1
PROBE=$2
EXE=${3:-}
RUNS=3
if [ "${ROUTER_LAB_INSIDE:-}" != 1 ]; then
    for tool in unshare ip nft miniupnpd; do
        if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
            echo "skipped: the router lab needs $tool"
            exit 77
        fi
    done
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: the router lab's namespaces need root"
        exit 77
    fi
    # A process, mount and network namespace of the lab's own: whatever it leaves running ends
    # with it, and its named namespaces vanish with its mounts.
    ROUTER_LAB_INSIDE=1 exec unshare --pid --fork --mount-proc --mount --net -- \
        sh "$0" "$@"
fi
PATH=$PATH:/usr/sbin:/sbin
mount -t tmpfs lab /run
mkdir -p /run/netns /run/lab
LAB=/run/lab
PORT=50000
PUBLIC=198.20.0.1

fail() {
    echo "FAIL: $*"
    for log in "$LAB"/*.out "$LAB"/*.err "$LAB"/miniupnpd.log; do
        [ -s "$log" ] && { echo "--- $log"; tail -20 "$log"; }
    done
    exit 1
}

# wait_for SECONDS COMMAND...: true once the command succeeds, false when the time is up.
wait_for() {
    tenths=$(($1 * 10))
    shift
    while [ "$tenths" -gt 0 ]; do
        if "$@"; then
            return 0
        fi
        sleep 0.1
        tenths=$((tenths - 1))
    done
    return 1
}

# Runs a command in a namespace; a job put in the background is started as "ip netns exec" itself,
# which becomes the program, so that $! is the program's own process.
in_ns() {
    ns=$1
    shift
    ip netns exec "$ns" "$@"
}

# The internet: a bridge; two routers on it, each with a home of one machine behind it.
for ns in inet ra rb ha hb; do
    ip netns add "$ns"
    in_ns "$ns" ip link set lo up
done
in_ns inet ip link add br0 type bridge
in_ns inet ip addr add 198.20.0.254/24 dev br0
in_ns inet ip link set br0 up
for side in a b; do
    ip link add "w$side" netns "r$side" type veth peer name "i$side" netns inet
    in_ns inet ip link set "i$side" master br0 up
    ip link add "l$side" netns "r$side" type veth peer name eth0 netns "h$side"
done
home_router() { # side wan-address home-prefix
    in_ns "r$1" ip addr add "$2/24" dev "w$1"
    in_ns "r$1" ip link set "w$1" up
    in_ns "r$1" ip addr add "$3.1/24" dev "l$1"
    in_ns "r$1" ip link set "l$1" up
    in_ns "r$1" ip route add default via 198.20.0.254
    in_ns "r$1" sysctl -qw net.ipv4.ip_forward=1
    in_ns "h$1" ip addr add "$3.2/24" dev eth0
    in_ns "h$1" ip link set eth0 up
    in_ns "h$1" ip route add default via "$3.1"
    # NAT out of the home, and the chains miniupnpd fills with its forwards.
    in_ns "r$1" nft -f - <<NFT
table inet filter {
    chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }
    chain miniupnpd { }
    chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
    chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; oifname "w$1" masquerade; }
    chain prerouting_miniupnpd { }
    chain postrouting_miniupnpd { }
}
NFT
}
home_router a "$PUBLIC" 192.168.1
home_router b 198.20.0.2 192.168.2

ROUTER=
start_router() { # enable_upnp enable_natpmp
    cat >"$LAB/miniupnpd.conf" <<CONF
ext_ifname=wa
listening_ip=la
enable_upnp=$1
enable_natpmp=$2
secure_mode=yes
uuid=3f2a46e1-8c5b-4d0e-9a77-0c1d2e3f4a5b
lease_file=$LAB/upnp.leases
allow 1024-65535 192.168.1.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
    ip netns exec ra miniupnpd -d -f "$LAB/miniupnpd.conf" -P "$LAB/miniupnpd.pid" \
        >"$LAB/miniupnpd.log" 2>&1 &
    ROUTER=$!
    wait_for 10 grep -q "Listening for NAT-PMP\|HTTP listening" "$LAB/miniupnpd.log" ||
        fail "miniupnpd did not start"
}
stop_router() {
    kill "$ROUTER" 2>/dev/null || true
    wait "$ROUTER" 2>/dev/null || true
    ROUTER=
}

mapped() {
    in_ns ra nft list chain inet filter prerouting_miniupnpd 2>/dev/null | grep -q "dport $PORT"
}
not_mapped() {
    ! mapped
}
from_home_b() {
    # A dual-stack server writes the peer as an IPv4-mapped IPv6 address, in brackets.
    in_ns ha ss -Htn state established "( sport = :$PORT )" | grep -q "198\.20\.0\.2\]\{0,1\}:"
}
now_ms() {
    echo $(($(date +%s%N) / 1000000))
}
# wait_gone SECONDS PID: true once the process has ended.
wait_gone() {
    wait_for "$1" sh -c "! kill -0 $2 2>/dev/null || grep -q '^State:.*Z' /proc/$2/status"
}

# both_end NAME SERVER CLIENT: the client's game and then the server end, each with status 0.
both_end() {
    wait_gone 150 "$3" || fail "$1: the client's game did not end"
    wait "$3" || fail "$1: the client ended with an error"
    wait_gone 30 "$2" || fail "$1: the server did not end after its game"
    wait "$2" || fail "$1: the server ended with an error"
}

# probe_runs NAME: the time to the router's answer and the ticks' pace meanwhile, RUNS times.
probe_runs() {
    run=1
    while [ "$run" -le "$RUNS" ]; do
        in_ns ha "$PROBE" "$PORT" >"$LAB/probe.out" 2>"$LAB/probe.err" || fail "$1: the probe"
        echo "measured $1 run $run: $(head -1 "$LAB/probe.out")"
        echo "measured $1 run $run: $(tail -1 "$LAB/probe.out")"
        wait_for 5 not_mapped || fail "$1: the probe's mapping outlived it"
        run=$((run + 1))
    done
}

# versus WAY: the server behind router A, the client behind router B at the address the server
# gave, one whole game to one winner; the server's program then ends and its mapping goes.
versus() {
    started=$(now_ms)
    rm -f "$LAB/server.out" # the waits below read the new server's lines, not the last one's
    ip netns exec ha "$CPU" --serve "$PORT" --level 4 --strength 3 --games 1 --seed 5 \
        >"$LAB/server.out" 2>"$LAB/server.err" &
    server=$!
    wait_for 20 mapped || fail "$1: no mapping listed while the server waits"
    echo "measured $1: server start to the mapping listed: $(($(now_ms) - started)) ms"
    wait_for 20 grep -q "^router $1: reachable at $PUBLIC:$PORT\$" "$LAB/server.out" ||
        fail "$1: the server did not say where it is reached"
    echo "measured $1: server start to the address shown: $(($(now_ms) - started)) ms"
    mapped || fail "$1: no mapping listed while the server waits"
    ip netns exec hb "$CPU" --connect "$PUBLIC:$PORT" --level 4 --strength 1 --games 1 --seed 6 \
        >"$LAB/client.out" 2>"$LAB/client.err" &
    client=$!
    both_end "$1" "$server" "$client"
    results="$(grep '^result' "$LAB/server.out") $(grep '^result' "$LAB/client.out")"
    case "$results" in
    "result 2 result 3" | "result 3 result 2") ;;
    *) fail "$1: not one winner: $results" ;;
    esac
    wait_for 5 not_mapped || fail "$1: the mapping outlived the server's program"
}

# stopped WAY: a waiting server told to stop (SIGTERM) removes its mapping as it ends.
stopped() {
    rm -f "$LAB/server.out"
    ip netns exec ha "$CPU" --serve "$PORT" >"$LAB/server.out" 2>"$LAB/server.err" &
    server=$!
    wait_for 20 grep -q "^router $1: reachable" "$LAB/server.out" || fail "$1: no address"
    mapped || fail "$1: no mapping listed while the server waits"
    kill -TERM "$server"
    wait_gone 10 "$server" || fail "$1: the stopped server did not end"
    wait "$server" || fail "$1: the stopped server ended with an error"
    wait_for 5 not_mapped || fail "$1: the mapping outlived the stopped server"
}

# leases: a mapping of a short lease stays while its holder renews it, and lapses once the
# holder is killed and can neither renew nor remove it.
leases() {
    # The output of the probe before is removed first: a probe started in the background opens its
    # file a moment later, and the wait below must not read the old one's answer meanwhile.
    rm -f "$LAB/probe.out"
    ip netns exec ha "$PROBE" "$PORT" 6 14000 >"$LAB/probe.out" 2>"$LAB/probe.err" &
    probe=$!
    wait_for 20 grep -q "^shown" "$LAB/probe.out" || fail "leases: no answer"
    sleep 12
    mapped || fail "leases: the mapping lapsed while its holder renewed it"
    wait "$probe" || fail "leases: the probe ended with an error"
    wait_for 5 not_mapped || fail "leases: the mapping outlived its holder"
    rm -f "$LAB/probe.out"
    ip netns exec ha "$PROBE" "$PORT" 6 60000 >"$LAB/probe.out" 2>"$LAB/probe.err" &
    probe=$!
    wait_for 20 grep -q "^shown" "$LAB/probe.out" || fail "leases: no answer"
    mapped || fail "leases: no mapping"
    kill -KILL "$probe"
    wait "$probe" 2>/dev/null || true
    killed=$(now_ms)
    wait_for 20 not_mapped || fail "leases: the lease of a killed holder did not lapse"
    echo "measured leases: a 6 s lease lapsed $(($(now_ms) - killed)) ms after its holder was killed"
}

# windows: vorlix.exe --serve under Wine on a display of its own in home A, and a client from B.
windows() {
    if [ -z "$EXE" ] || ! command -v wine >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
        echo "the Windows program under Wine: not run (no program, Wine or Xvfb)"
        return 0
    fi
    export WINEPREFIX="$LAB/wine" WINEDEBUG=-all HOME="$LAB"
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    # A display number no other display server of the machine holds, as Xvfb picks it.
    ip netns exec ha Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$LAB/display" \
        >/dev/null 2>&1 &
    xvfb=$!
    wait_for 20 test -s "$LAB/display" || fail "windows: no display"
    export DISPLAY=":$(cat "$LAB/display")"
    in_ns ha wineboot -i >"$LAB/wine.out" 2>&1 || true
    started=$(now_ms)
    ip netns exec ha wine "$EXE" --serve "$PORT" >>"$LAB/wine.out" 2>&1 &
    wine_program=$!
    wait_for 120 mapped || fail "windows: no mapping listed while the Windows server waits"
    echo "measured windows: start under Wine to the mapping: $(($(now_ms) - started)) ms"
    ip netns exec hb "$CPU" --connect "$PUBLIC:$PORT" --level 4 >"$LAB/client.out" \
        2>"$LAB/client.err" &
    client=$!
    # The Windows server holds the connection of home B's router, which it reached through
    # router A's forward.
    wait_for 30 from_home_b || fail "windows: the client did not connect through the mapping"
    in_ns ha wine taskkill /im vorlix.exe >>"$LAB/wine.out" 2>&1 || true
    wait_gone 60 "$wine_program" || fail "windows: the Windows program did not end"
    wait "$wine_program" || true
    wait_for 10 not_mapped || fail "windows: the mapping outlived the Windows program"
    kill "$client" 2>/dev/null || true
    wait "$client" 2>/dev/null || true
    in_ns ha wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    echo "the Windows program under Wine: passed"
}

start_router yes no
versus UPnP
stopped UPnP
probe_runs UPnP
leases
windows
stop_router

start_router no yes
versus NAT-PMP
stopped NAT-PMP
probe_runs NAT-PMP
stop_router

# No router daemon: the server says so within the probe's bound, and still serves its home
# (router A's own address in the home plays a game against it).
probe_runs "no router"
grep -q "^shown ???????: " "$LAB/probe.out" || fail "no router: the title does not say so"
started=$(now_ms)
rm -f "$LAB/server.out"
ip netns exec ha "$CPU" --serve "$PORT" --level 4 --strength 3 --games 1 --seed 5 \
    >"$LAB/server.out" 2>"$LAB/server.err" &
server=$!
wait_for 20 grep -q "^router none: port $PORT is not reachable from outside" "$LAB/server.out" ||
    fail "no router: the server did not say that it is not reachable"
echo "measured no router: server start to the line: $(($(now_ms) - started)) ms"
ip netns exec ra "$CPU" --connect "192.168.1.2:$PORT" --level 4 --strength 1 --games 1 --seed 6 \
    >"$LAB/client.out" 2>"$LAB/client.err" &
client=$!
both_end "no router" "$server" "$client"
echo "router lab: passed"
