#!/usr/bin/env python3
"""The processor share of the computer opponent while it plays: vorlix-cpu at each strength
serves one game against vorlix_peer over loopback, and its processor time (user + system, from
the system's accounting of the ended process) is divided by its wall time. The peer, the same
headless game with nobody at the keys, is measured in the same games beside it.

Run as: bench/cpu_share.py [BUILD_DIR] [ROUNDS]   (defaults: build/release, 3)
"""

import os
import statistics
import subprocess
import sys
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/release"
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
CPU = os.path.join(BUILD, "bin/vorlix-cpu")
PEER = os.path.join(BUILD, "tests/net/vorlix_peer")
LEVEL = "2"


def share(pid, started):
    """Waits for the process and returns its processor time over its wall time."""
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - started
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise SystemExit("a player ended with status %d" % status)
    return (usage.ru_utime + usage.ru_stime) / wall, wall


def one_game(strength, seed):
    started = time.monotonic()
    cpu = subprocess.Popen([CPU, "--serve", "0", "--once", "--games", "1", "--strength",
                            str(strength), "--level", LEVEL, "--seed", str(seed)],
                           stdout=subprocess.PIPE)
    port = cpu.stdout.readline().decode().split()[1]
    peer_started = time.monotonic()
    peer = subprocess.Popen([PEER, "client", "127.0.0.1", port, LEVEL, "300", "--seed",
                             str(seed + 1)], stdout=subprocess.DEVNULL)
    peer_share, _ = share(peer.pid, peer_started)
    cpu_share, wall = share(cpu.pid, started)
    cpu.stdout.close()
    return cpu_share, peer_share, wall


def figures(values):
    return "%5.2f %% / %5.2f %% / %5.2f %%" % (100 * min(values), 100 * statistics.median(values),
                                              100 * max(values))


def main():
    print("processor share of one core, min / median / max over %d games at level %s" %
          (ROUNDS, LEVEL))
    print("%-10s %-27s %-27s %-20s %s" % ("strength", "vorlix-cpu", "vorlix_peer beside it",
                                           "ratio cpu/peer", "game seconds"))
    for strength in (1, 2, 3, 4, 5):
        results = [one_game(strength, 100 * strength + r) for r in range(ROUNDS)]
        cpu = [r[0] for r in results]
        peer = [r[1] for r in results]
        ratios = [c / p for c, p in zip(cpu, peer)]
        walls = [r[2] for r in results]
        print("%-10d %-27s %-27s %4.1f / %4.1f / %4.1f   %.0f / %.0f / %.0f" % (
            strength, figures(cpu), figures(peer), min(ratios), statistics.median(ratios),
            max(ratios), min(walls), statistics.median(walls), max(walls)))


if __name__ == "__main__":
    main()
