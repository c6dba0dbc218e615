#!/usr/bin/env python3
"""Measures the desktop program as it runs under Xvfb: the time from start to the first frame on
the screen, the processor time and resident memory while a game plays at 20 frames a second, and
the time from a key's release to the frame that shows it.

Usage: bench/gtk_measure.py [PATH_TO_PROGRAM]   (default: the release build's program)
Build it first with: cmake --preset release && cmake --build --preset release --target vorlix
"""

import ctypes
import os
import select
import statistics
import subprocess
import sys
import time

FRAME_H = 380
TIMEOUT = 10.0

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


def wait_until(check, what):
    deadline = time.monotonic() + TIMEOUT
    while not check():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.0002)


def start(screen, program):
    """Starts the program; returns it and the milliseconds until its title screen showed."""
    env = dict(os.environ, DISPLAY=screen.name, LC_ALL="C.UTF-8")
    begun = time.monotonic()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    # Without a window manager the window opens at the top-left corner: the title's first line
    # lies in this band whatever the height of the menu bar.
    wait_until(lambda: any(has_colour(row, 0xFFFFFF) for row in screen.rows(100, 100, 80, 60)),
               "the title screen")
    return process, (time.monotonic() - begun) * 1000


def frame_top(screen, process):
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                            str(process.pid), "--name", "^VORLIX K/8$"],
                           env=dict(os.environ, DISPLAY=screen.name, LC_ALL="C.UTF-8"),
                           capture_output=True, timeout=TIMEOUT).stdout.split()
    shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]],
                           env=dict(os.environ, DISPLAY=screen.name), capture_output=True,
                           timeout=TIMEOUT).stdout.decode()
    values = dict(line.split("=") for line in shape.split())
    return int(values["HEIGHT"]) - FRAME_H


def level_cursor(screen, top):
    band = screen.rows(100, top + 100, 90, 100)
    for level in range(5):
        if any(has_colour(band[20 * level + offset], 0x00FFFF) for offset in range(4, 14)):
            return level
    return None


def stop(process):
    process.terminate()
    process.wait(timeout=TIMEOUT)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kib(pid):
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key, _, value = line.partition(":")
            values[key] = value.strip()
    return values["VmRSS"], values["VmHWM"]


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build", "release", "platform", "gtk",
        "vorlix")
    screen = Screen()
    try:
        starts = []
        for _ in range(10):
            process, milliseconds = start(screen, program)
            starts.append(milliseconds)
            stop(process)
        print("start-up to the first frame: median %.1f ms, worst %.1f ms (10 starts)"
              % (statistics.median(starts), max(starts)))

        process, _ = start(screen, program)
        top = frame_top(screen, process)
        screen.tap("F1")
        wait_until(lambda: level_cursor(screen, top) == 2, "level selection")
        latencies = []
        for trial in range(40):  # an even count ends on NORMAL again
            key, wanted = ("Down", 3) if trial % 2 == 0 else ("Up", 2)
            screen.key(key, True)
            time.sleep(0.03)
            begun = time.monotonic()
            screen.key(key, False)
            wait_until(lambda: level_cursor(screen, top) == wanted, "the key's frame")
            latencies.append((time.monotonic() - begun) * 1000)
            time.sleep(0.03)
        print("key release to its frame: median %.2f ms, worst %.2f ms (40 releases)"
              % (statistics.median(latencies), max(latencies)))

        # The first timed rise of a NORMAL game comes after 40 ticks: its time gives the pace.
        screen.tap("space")
        begun = time.monotonic()
        def risen():
            # One read for both: the well's top shows the game, its bottom cell the first row.
            column = screen.rows(50 + 12, top + 60, 1, 221)
            return has_colour(column[0], 0x444444) and not has_colour(column[220], 0x444444)
        wait_until(risen, "the first rise")
        risen = time.monotonic() - begun
        print("first timed rise after %.2f s: %.1f ticks a second" % (risen, 40 / risen))
        before, begun = cpu_seconds(process.pid), time.monotonic()
        time.sleep(10.0)
        used, elapsed = cpu_seconds(process.pid) - before, time.monotonic() - begun
        resident, peak = memory_kib(process.pid)
        print("playing at 20 frames a second: %.2f %% of one core over %.0f s"
              % (100 * used / elapsed, elapsed))
        print("resident memory while playing: %s (peak %s)" % (resident, peak))
        stop(process)
    finally:
        screen.close()


if __name__ == "__main__":
    main()
