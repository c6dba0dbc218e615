#!/usr/bin/env python3
"""Measures the desktop program as it runs under Xvfb, each figure over several runs as
min / median / max, with the X server's own processor time reported apart:

- start-up to the first frame, on a fresh display (a new X server for each start) and on a display
  that has shown the program before;
- processor and wake-ups a second while idle on the title and while a game plays at 20 frames a
  second, and the X server's processor meanwhile, at scale 1 and at GDK_SCALE=2;
- key release to the frame that shows it: the time of the X server's damage report after which
  the screen shows the key's effect, so no polling step is in the figure;
- resident (RSS), proportional (PSS) and unique (USS) memory on the title of a fresh display and
  while playing;
- with --round-trip, one message's round trip through the game beside a raw TCP echo in the same
  run (build/release/bench/round_trip against `vorlix --serve PORT`).

Several programs (say, two builds of the game) are measured in turns, run by run, and each figure
is also given as a ratio to the first program's. build/release/bench/bare_window, a bare GTK window
that answers Down and Up by filling the level cursor's place, is measured the same way: its key
release to its frame is what the display and the toolkit cost before the game does anything.

    bench/gtk_measure.py [--runs N] [PROGRAM ...]   (default: the release build's program; a
                                                     PROGRAM with arguments is one quoted word)
    bench/gtk_measure.py --round-trip [ROUND_TRIP_TOOL] [--cpu N] [--runs N] [PROGRAM ...]
    bench/gtk_measure.py --peers [--runs N]          the game beside two other falling-block games
    bench/gtk_measure.py --wine VORLIX_EXE [--wine VORLIX_EXE ...] [--runs N]
                                                     the Windows program under Wine

Build the game first: cmake --preset release && cmake --build --preset release --target vorlix
The peers come from Debian: apt-get install crack-attack blockattack
Wine: scripts/build-windows, and apt-get install wine (a Japanese locale is made when missing).
"""

import argparse
import ctypes
import os
import select
import shlex
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

FRAME_H = 380
TIMEOUT = 20.0
IDLE_SECONDS = 8.0
PLAY_SECONDS = 8.0
LATENCY_RELEASES = 30

xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XGetImage.restype = ctypes.c_void_p
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XStringToKeysym.restype = ctypes.c_ulong
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
xdamage = ctypes.cdll.LoadLibrary("libXdamage.so.1")
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong]
DAMAGE_REPORT_NON_EMPTY = 3


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """A private X display and fast reads of its pixels."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-br",
             "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            if not select.select([read_end], [], [], TIMEOUT)[0]:
                raise RuntimeError("Xvfb did not start")
            number += os.read(read_end, 16)
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.display = xlib.XOpenDisplay(self.name.encode())
        self.root = xlib.XDefaultRootWindow(self.display)
        # The server tells of every change of the screen's pixels as it makes it, so that the
        # time a frame reached the screen is known without polling.
        base, error = ctypes.c_int(), ctypes.c_int()
        if not xdamage.XDamageQueryExtension(self.display, ctypes.byref(base),
                                             ctypes.byref(error)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage = xdamage.XDamageCreate(self.display, self.root, DAMAGE_REPORT_NON_EMPTY)
        self.event = ctypes.create_string_buffer(256)

    def forget_changes(self):
        """Drops the change reports so far: the next one is of a change made after this call."""
        xlib.XSync(self.display, 0)
        while xlib.XPending(self.display):
            xlib.XNextEvent(self.display, self.event)
        xdamage.XDamageSubtract(self.display, self.damage, 0, 0)
        xlib.XSync(self.display, 0)

    def changed_since(self, check, what):
        """Waits for a report that the screen changed after which the check holds; returns the
        time the report arrived. The screen is read only after a report, so that no read is in
        flight when the one that matters arrives."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            while xlib.XPending(self.display) == 0:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RuntimeError("timed out waiting for " + what)
                select.select([xlib.XConnectionNumber(self.display)], [], [], left)
            seen = time.monotonic()
            while xlib.XPending(self.display):
                xlib.XNextEvent(self.display, self.event)
            xdamage.XDamageSubtract(self.display, self.damage, 0, 0)
            if check():
                return seen

    def close(self):
        xlib.XCloseDisplay(self.display)
        self.server.terminate()
        self.server.wait(timeout=TIMEOUT)

    def rows(self, x, y, width, height):
        """The region's rows as raw bytes, four a pixel: blue, green, red, unused."""
        pointer = xlib.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, 2)
        image = XImage.from_address(pointer)
        raw = ctypes.string_at(image.data, image.bytes_per_line * height)
        stride = image.bytes_per_line
        xlib.XFree(image.data)
        xlib.XFree(pointer)
        return [raw[r * stride:r * stride + 4 * width] for r in range(height)]

    def key(self, name, down):
        code = xlib.XKeysymToKeycode(self.display, xlib.XStringToKeysym(name.encode()))
        xtest.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        xlib.XFlush(self.display)

    def tap(self, name):
        self.key(name, True)
        self.key(name, False)


def has_colour(row, rgb):
    """Whether a row of raw pixels holds the colour 0xRRGGBB."""
    wanted = bytes([rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16])
    at = row.find(wanted)
    while at >= 0:
        if at % 4 == 0:
            return True
        at = row.find(wanted, at + 1)
    return False


def wait_until(check, what, step=0.0, timeout=TIMEOUT):
    """Waits for the check, reading again at once (step 0) or after step seconds; returns how
    many reads it took."""
    deadline = time.monotonic() + timeout
    reads = 1
    while not check():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        if step:
            time.sleep(step)
        reads += 1
    return reads


def per_thread(pids, name, read):
    """The sum of read(file) over the file /proc/PID/task/TID/NAME of every thread of the
    processes; a thread that has gone counts nothing."""
    total = 0
    for pid in pids:
        try:
            threads = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for thread in threads:
            try:
                with open("/proc/%d/task/%s/%s" % (pid, thread, name)) as stat:
                    total += read(stat)
            except (OSError, ValueError, IndexError):
                continue
    return total


def cpu_seconds(pids):
    """Processor time of the processes, all their threads, in seconds: the scheduler's own
    nanosecond count (/proc/PID/task/TID/schedstat), not the 10 ms ticks of /proc/PID/stat, so
    that a program idle at a few tenths of a percent is told apart from one at twice that."""
    return per_thread(pids, "schedstat", lambda stat: int(stat.read().split()[0])) / 1e9


def session_pids(leader):
    """The processes of the session a program was started in: the program and whatever it started
    (Wine's server and helpers among them)."""
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open("/proc/%s/stat" % name) as stat:
                    fields = stat.read().rpartition(")")[2].split()
            except OSError:
                continue
            if int(fields[3]) == leader:
                found.append(int(name))
    return found


def memory_kib(pids):
    """Resident, proportional and unique (private) memory of the processes, in KiB."""
    rss = pss = uss = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as rollup:
                for line in rollup:
                    key, _, value = line.partition(":")
                    if key == "Rss":
                        rss += int(value.split()[0])
                    elif key == "Pss":
                        pss += int(value.split()[0])
                    elif key in ("Private_Clean", "Private_Dirty"):
                        uss += int(value.split()[0])
        except OSError:
            continue
    return rss, pss, uss


def wakeups(pids):
    """Context switches of the processes, all their threads: each is a wake-up of the program."""
    return per_thread(pids, "status", lambda status: sum(
        int(line.split()[-1]) for line in status
        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"))))


class Running:
    """One program started on a screen, in a session of its own."""

    def __init__(self, screen, command, env=None):
        self.screen = screen
        environment = dict(env or os.environ, DISPLAY=screen.name)
        environment.setdefault("LC_ALL", "C.UTF-8")
        self.environment = environment
        self.process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

    def pids(self):
        return session_pids(self.process.pid) + self.helpers()

    def helpers(self):
        """Processes outside the session that work for the program: Wine's server."""
        prefix = self.environment.get("WINEPREFIX")
        if prefix is None:
            return []
        found = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open("/proc/%s/comm" % name) as comm:
                    if comm.read().strip() != "wineserver":
                        continue
                with open("/proc/%s/environ" % name, "rb") as environ:
                    if ("WINEPREFIX=" + prefix).encode() in environ.read().split(b"\0"):
                        found.append(int(name))
            except OSError:
                continue
        return found

    def processor(self, seconds):
        """Percent of one core used by the program and by the X server over the seconds, and the
        program's wake-ups a second."""
        pids = self.pids()
        server = [self.screen.server.pid]
        before, server_before = cpu_seconds(pids), cpu_seconds(server)
        woken = wakeups(pids)
        begun = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - begun
        return (100 * (cpu_seconds(pids) - before) / elapsed,
                100 * (cpu_seconds(server) - server_before) / elapsed,
                (wakeups(pids) - woken) / elapsed)

    def stop(self):
        for pid in session_pids(self.process.pid):
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        try:
            self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=TIMEOUT)


def title_shown(screen, scale=1):
    # Without a window manager the window opens at the top-left corner: the title's first line
    # lies in this band whatever the height of the menu bar.
    return any(has_colour(row, 0xFFFFFF)
               for row in screen.rows(100 * scale, 100 * scale, 80 * scale, 60 * scale))


def start_game(screen, command, env=None, scale=1):
    """Starts the game; returns it and the milliseconds until its title showed."""
    if scale != 1:
        env = dict(env or os.environ, GDK_SCALE=str(scale))
    begun = time.monotonic()
    running = Running(screen, command, env)
    wait_until(lambda: title_shown(screen, scale), "the title screen", 0.0005)
    return running, (time.monotonic() - begun) * 1000


def frame_top(screen, running):
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--name",
                            "^VORLIX K/8$"], env=dict(os.environ, DISPLAY=screen.name,
                                                      LC_ALL="C.UTF-8"),
                           capture_output=True, timeout=TIMEOUT).stdout.split()
    shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]],
                           env=dict(os.environ, DISPLAY=screen.name), capture_output=True,
                           timeout=TIMEOUT).stdout.decode()
    values = dict(line.split("=") for line in shape.split())
    return int(values["HEIGHT"]) - FRAME_H


def cursor_on(screen, top, level):
    """Whether the level selection's cyan cursor is on the level: one read of its band."""
    band = screen.rows(100, top + 100 + 20 * level + 4, 90, 10)
    return any(has_colour(row, 0x00FFFF) for row in band)


def measure_playing(running, figures):
    """Processor and memory of a program in play, into the figures."""
    (figures["playing (% core)"], figures["  X server meanwhile (% core) "],
     figures["  wake-ups a second while playing"]) = running.processor(PLAY_SECONDS)
    (figures["RSS while playing (KiB)"], figures["PSS while playing (KiB)"],
     figures["USS while playing (KiB)"]) = memory_kib(running.pids())


def measure_scaled(command, figures, scale=2):
    """A game played at the scale factor on a fresh display: its processor and the X server's."""
    screen = Screen()
    try:
        running, _ = start_game(screen, command, scale=scale)
        time.sleep(1.0)
        for key in ("F1", "space"):
            screen.tap(key)
            time.sleep(0.5)
        time.sleep(1.0)
        (figures["playing at scale %d (%% core)" % scale],
         figures["  X server meanwhile at scale %d (%% core)" % scale], _) = \
            running.processor(PLAY_SECONDS)
        running.stop()
    finally:
        screen.close()


def measure_game(command, env=None):
    """One run of every figure for the game; returns them by name."""
    figures = {}
    fresh = Screen()
    try:
        running, figures["start-up, fresh display (ms)"] = start_game(fresh, command, env)
        time.sleep(0.5)
        (figures["RSS on the title, fresh display (KiB)"],
         figures["PSS on the title, fresh display (KiB)"],
         figures["USS on the title, fresh display (KiB)"]) = memory_kib(running.pids())
        running.stop()
        running, figures["start-up, seen display (ms)"] = start_game(fresh, command, env)
        time.sleep(1.0)
        (figures["idle on the title (% core)"], figures["  X server meanwhile (% core)"],
         figures["  wake-ups a second on the title"]) = running.processor(IDLE_SECONDS)
        top = frame_top(fresh, running)
        # A key tapped while the new window is not yet taking keys is lost: F1 is tapped again,
        # which level selection ignores.
        for attempt in range(3):
            fresh.tap("F1")
            try:
                wait_until(lambda: cursor_on(fresh, top, 2), "level selection", 0.001,
                           TIMEOUT if attempt == 2 else 2.0)
                break
            except RuntimeError:
                if attempt == 2:
                    raise
        latencies = []
        for trial in range(LATENCY_RELEASES):  # an even count ends on NORMAL again
            key, wanted = ("Down", 3) if trial % 2 == 0 else ("Up", 2)
            fresh.key(key, True)
            time.sleep(0.03)
            fresh.forget_changes()
            begun = time.monotonic()
            fresh.key(key, False)
            shown = fresh.changed_since(lambda: cursor_on(fresh, top, wanted), "the key's frame")
            latencies.append((shown - begun) * 1000)
            time.sleep(0.03)
        figures["key release to its frame, median of %d (ms)" % LATENCY_RELEASES] = \
            statistics.median(latencies)
        fresh.tap("space")
        time.sleep(1.0)
        measure_playing(running, figures)
        running.stop()
    finally:
        fresh.close()
    measure_scaled(command, figures)
    return figures


def measure_round_trip(command, tool, cpu=None):
    """The round trip through the game serving on a fresh display, beside the raw echo; with a
    processor given, the game, the echo and the client all run on it alone."""
    figures = {}
    pinned = ["taskset", "-c", str(cpu)] if cpu is not None else []
    screen = Screen()
    try:
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        running, _ = start_game(screen, pinned + command + ["--serve", str(port)])
        time.sleep(0.5)
        output = subprocess.run(pinned + [tool, str(port), "9", "2000"], capture_output=True,
                                text=True, timeout=120, check=True).stdout
        running.stop()
    finally:
        screen.close()
    for line in output.splitlines()[1:]:
        if " / " in line:
            name = line[:28].strip()
            figures["round trip: " + name + " (median of 9 rounds)"] = \
                float(line[28:].split("/")[1])
    return figures


def measure_peer(command, keys):
    """A peer game started on a fresh display, a game begun with its keys, then measured as ours
    is while playing."""
    figures = {}
    screen = Screen()
    try:
        running = Running(screen, command)
        time.sleep(4.0)
        for key in keys:
            screen.tap(key)
            time.sleep(1.0)
        time.sleep(2.0)
        measure_playing(running, figures)
        running.stop()
    finally:
        screen.close()
    return figures


class WineSetup:
    """A fresh Wine prefix in a temporary folder, with the Japanese locale the program's texts
    need."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vorlix-measure-")
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.folder, "prefix"),
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        HOME=self.folder, LC_ALL="ja_JP.UTF-8")
        listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
        if not any(name.lower().replace("-", "") == "ja_jp.utf8" for name in listed):
            locales = os.path.join(self.folder, "locale")
            os.makedirs(locales)
            subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                            os.path.join(locales, "ja_JP.UTF-8")], timeout=120, check=False)
            self.env["LOCPATH"] = locales
        subprocess.run(["wineboot", "-i"], env=self.env, timeout=240, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=30, check=False)
        shutil.rmtree(self.folder, ignore_errors=True)


def focus(screen, title):
    env = dict(os.environ, DISPLAY=screen.name, LC_ALL="C.UTF-8")
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=env,
                           capture_output=True, timeout=TIMEOUT).stdout.split()
    if found:
        subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], env=env,
                       capture_output=True, timeout=TIMEOUT)


def measure_wine(exe, setup):
    figures = {}
    screen = Screen()
    try:
        env = dict(setup.env)
        running = Running(screen, ["wine", exe], env)
        wait_until(lambda: any(has_colour(row, 0xFFFFFF)
                               for row in screen.rows(0, 0, 550, 380)), "the title", 0.05)
        time.sleep(2.0)
        (figures["idle on the title (% core)"], figures["  X server meanwhile (% core)"],
         figures["  wake-ups a second on the title"]) = running.processor(IDLE_SECONDS)
        focus(screen, "^VORLIX K/8$")
        for key in ("F1", "space"):
            screen.tap(key)
            time.sleep(0.5)
        time.sleep(1.0)
        (figures["playing (% core)"], figures["  X server meanwhile (% core) "],
         figures["  wake-ups a second while playing"]) = running.processor(PLAY_SECONDS)
        running.stop()
        subprocess.run(["wineserver", "-w"], env=env, timeout=60, check=False)
    finally:
        screen.close()
    return figures


def report(names, runs):
    """Prints min / median / max of every figure for each measured thing, and the ratios of the
    medians to the first one's."""
    keys = list(runs[0][0].keys())
    width = max(len(k) for k in keys)
    print("%-*s  %s" % (width, "figure (min / median / max over %d runs)" % len(runs),
                        " | ".join(names)))
    for key in keys:
        cells, medians = [], []
        for index in range(len(names)):
            values = [run[index][key] for run in runs if key in run[index]]
            if not values:
                cells.append("-")
                medians.append(None)
                continue
            medians.append(statistics.median(values))
            cells.append("%.2f / %.2f / %.2f" % (min(values), medians[-1], max(values)))
        ratios = ""
        if len(names) > 1 and medians[0]:
            ratios = "   ratio to the first: " + ", ".join(
                "%.2f" % (m / medians[0]) if m is not None else "-" for m in medians[1:])
        print("%-*s  %s%s" % (width, key, " | ".join(cells), ratios))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", nargs="*")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--peers", action="store_true")
    parser.add_argument("--wine", action="append", metavar="VORLIX_EXE")
    parser.add_argument("--round-trip", nargs="?", metavar="ROUND_TRIP_TOOL",
                        const=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                           "build", "release", "bench", "round_trip"))
    parser.add_argument("--cpu", type=int, help="the round trip's processes on this one processor")
    options = parser.parse_args()
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "release",
                           "bin", "vorlix")
    programs = options.programs or [default]

    runs = []
    if options.wine:
        setup = WineSetup()
        try:
            for _ in range(options.runs):
                runs.append([measure_wine(exe, setup) for exe in options.wine])
        finally:
            setup.close()
        report([exe + " under Wine" for exe in options.wine], runs)
        return
    if options.peers:
        # Both start on their menus: crack-attack's --solo goes straight to a game, blockattack
        # takes Enter on "Single player", then on its first game.
        peers = [([shutil.which("crack-attack") or "/usr/games/crack-attack", "--solo"], []),
                 ([shutil.which("blockattack") or "/usr/games/blockattack", "--nosound"],
                  ["Return", "Return"])]
        for _ in range(options.runs):
            one = [measure_game([programs[0]])]
            one += [measure_peer(command, keys) for command, keys in peers]
            runs.append(one)
        report(["vorlix", "crack-attack", "blockattack"], runs)
        return
    if options.round_trip:
        for _ in range(options.runs):
            runs.append([measure_round_trip(shlex.split(program), options.round_trip,
                                            options.cpu) for program in programs])
        report(programs, runs)
        return
    for _ in range(options.runs):
        runs.append([measure_game(shlex.split(program)) for program in programs])
    report(programs, runs)


if __name__ == "__main__":
    main()
