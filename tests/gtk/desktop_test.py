"""The desktop program played as a person plays it: its own X display, keys and clicks from
xdotool, the menu found through the accessibility tree, and the screen read back from screenshots.

Run as: dbus-run-session -- python3 desktop_test.py PATH_TO_PROGRAM
"""

import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import contextlib
import ctypes
import importlib.util

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import frame_text  # noqa: E402

PROGRAM = None
DISPLAY = None
XVFB = None

FRAME_W, FRAME_H = 550, 380
DARK_GREY = (0x44, 0x44, 0x44)
WHITE = (0xFF, 0xFF, 0xFF)
CYAN = (0x00, 0xFF, 0xFF)
BLACK = (0, 0, 0)
POPUP_BLUE = (0, 0, 68)
MAIN_TITLE = "^VORLIX K/8$"
ABOUT_TITLE = "^VORLIX K/8 について$"
SERVER_TITLE = "^サーバ設定$"
CLIENT_TITLE = "^クライアント設定$"
# Generous: the machine may be busy with other work; a wait ends as soon as its state shows.
STEP_TIMEOUT = 20.0


def run(*args, timeout=STEP_TIMEOUT):
    # xdotool matches window names as UTF-8 only in a UTF-8 locale.
    env = dict(os.environ, DISPLAY=DISPLAY, LC_ALL="C.UTF-8")
    return subprocess.run(args, env=env, capture_output=True,
                          timeout=timeout, check=False)


def xdotool(*args):
    return run("xdotool", *args).stdout.decode().split()


def wait_for(predicate, what, timeout=STEP_TIMEOUT, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def start_display():
    global XVFB, DISPLAY
    read_end, write_end = os.pipe()
    XVFB = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=[write_end],
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + STEP_TIMEOUT
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([read_end], [], [], left)[0]:
            raise RuntimeError("Xvfb did not start")
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    DISPLAY = ":" + number.decode().strip()


def send_close_request(window):
    """What a window manager's close box sends: WM_PROTOCOLS with WM_DELETE_WINDOW."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("padding", ctypes.c_long * 12)]
    display = xlib.XOpenDisplay(DISPLAY.encode())
    message = ClientMessage()
    message.type = 33  # ClientMessage
    message.window = int(window)
    message.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    message.format = 32
    message.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    xlib.XSendEvent(display, int(window), 0, 0, ctypes.byref(message))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


def icon_resource():
    """Icon 106 as the game's resources hold it: 32 x 32 0xAARRGGBB words."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                        "game_icon_pixels.inc")
    with open(path, encoding="utf-8") as source:
        text = "".join(line for line in source if not line.lstrip().startswith("//"))
    return [int(word, 16) for word in text.replace(",", " ").split()]


def icon_pictures():
    """{size: 0xAARRGGBB words} of the icon generator's picture at each size it draws."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                        "make_icon.py")
    found = importlib.util.spec_from_file_location("make_icon", path)
    generator = importlib.util.module_from_spec(found)
    found.loader.exec_module(generator)
    pictures = {}
    for size, rows in generator.every_size().items():
        colours = [generator.PALETTE[index] for row in rows for index in row]
        pictures[size] = [0xFF000000 | r << 16 | g << 8 | b for r, g, b in colours]
    return pictures


def window_icons(window):
    """The window's _NET_WM_ICON as a list of ((width, height), 0xAARRGGBB words)."""
    # All of it: xprop reads only the first 250000 bytes of a property unless told more.
    shown = run("xprop", "-len", "4000000", "-id", window, "-notype", "-f", "_NET_WM_ICON",
                "32c", " = $0+", "_NET_WM_ICON").stdout.decode()
    words = [int(word) for word in shown.partition("=")[2].replace(",", " ").split()]
    icons = []
    while len(words) >= 2:
        width, height = words[0], words[1]
        icons.append(((width, height), words[2:2 + width * height]))
        words = words[2 + width * height:]
    return icons


class Frame:
    """One screenshot of the main window, read at the frame's own coordinates: at a scale factor
    each frame pixel is read at the top-left corner of its square."""

    def __init__(self, data, width, height, top, scale=1):
        self.data, self.width, self.height, self.top = data, width, height, top
        self.scale = scale

    def pixel(self, x, y):
        offset = ((self.top + y * self.scale) * self.width + x * self.scale) * 3
        return tuple(self.data[offset:offset + 3])

    def device_row(self, y, left, right):
        """The screenshot's bytes of device row y under the frame, from column left to right."""
        start = ((self.top + y) * self.width + left) * 3
        return self.data[start:start + (right - left) * 3]

    def any_in(self, colour, left, top, right, bottom):
        return any(self.pixel(x, y) == colour for y in range(top, bottom, 2)
                   for x in range(left, right))

    def frame_bytes(self):
        """The frame's own pixels, row by row, without the menu above it."""
        return b"".join(self.data[((self.top + y) * self.width) * 3:
                                  ((self.top + y) * self.width + FRAME_W) * 3]
                        for y in range(FRAME_H))

    def shows_log(self, lines):
        """Whether the event log shows exactly these lines, each glyph at its place."""
        return frame_text.shows_log(self.pixel, lines)

    def screen(self):
        if self.pixel(60, 60) == DARK_GREY or self.pixel(300, 60) == DARK_GREY:
            return "playing"
        if self.any_in(WHITE, 100, 50, 196, 68):
            return "level select"
        if self.any_in(WHITE, 100, 100, 180, 118):
            return "title"
        if self.any_in(WHITE, 50, 145, 115, 163):
            return "waiting"
        return "unknown"

    def level_cursor(self):
        for level in range(5):
            if self.any_in(CYAN, 100, 100 + 20 * level, 190, 118 + 20 * level):
                return level
        return None

    def cursor_row(self):
        for y in range(40, 300):
            if self.pixel(26, y) == WHITE and self.pixel(30, y) == WHITE:
                return (270 - y) // 20
        return None

    def cell(self, column, row):
        return self.pixel(50 + 24 * column + 12, 270 - 20 * row + 10)

    def row(self, row):
        return [self.cell(column, row) for column in range(8)]

    def rows(self):
        return [self.row(row) for row in range(12)]

    def clearing(self):
        # A clear animation shows as white blocks or a score popup's dark blue over the cells.
        return any(c in (WHITE, POPUP_BLUE) for row in self.rows() for c in row)

    def well_height(self):
        return sum(1 for row in range(12) if any(c != DARK_GREY for c in self.row(row)))


class Program:
    """One running copy of the game and its main window."""

    def __init__(self, place, args=(), scale=1, path=None, config=None):
        self.place, self.scale = place, scale
        env = dict(os.environ, DISPLAY=DISPLAY, ASAN_OPTIONS="detect_leaks=0")
        if config is not None:
            env["XDG_CONFIG_HOME"] = config
        if scale != 1:
            env["GDK_SCALE"] = str(scale)
        # What the program says on its error stream is kept to explain a start that fails.
        self.errors = tempfile.TemporaryFile()
        # The servers the tests start ask no home router: the tests stay on this machine.
        self.process = subprocess.Popen([path or PROGRAM, "--no-router", *args], env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.errors)

    def wait_started(self, first_screen="title"):
        try:
            self.window = wait_for(lambda: self.find_window(MAIN_TITLE), "the main window")
        except AssertionError as failure:
            self.errors.seek(0)
            said = self.errors.read()[-2000:].decode(errors="replace")
            raise AssertionError("%s (program %s; it said: %s)" % (
                failure, "still running" if self.process.poll() is None
                else "ended with %d" % self.process.returncode, said)) from None
        # Side by side: screenshots read the screen, so the windows must not overlap.
        run("xdotool", "windowmove", "--sync", self.window, str(600 * self.place), "0")
        # The frame sits under the menu bar, at the bottom of the window as it opens.
        self.frame_top = self.geometry()["HEIGHT"] - FRAME_H * self.scale
        wait_for(lambda: self.frame().screen() == first_screen, "the " + first_screen + " screen")

    def find_windows(self, title):
        """The windows of the title, or None when the search hung on a busy display: the wait
        around it asks again until its own time is up."""
        try:
            found = run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                        str(self.process.pid), "--name", title, timeout=STEP_TIMEOUT / 4)
        except subprocess.TimeoutExpired:
            return None
        return found.stdout.decode().split()

    def find_window(self, title):
        found = self.find_windows(title)
        return found[0] if found else None

    def close(self):
        # As a person leaves: the close box first, so the program ends its own way.
        if self.process.poll() is None and getattr(self, "window", None):
            send_close_request(self.window)
            try:
                self.process.wait(timeout=2)
            except subprocess.TimeoutExpired:
                pass
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.errors.close()

    def geometry(self, window=None):
        values = {}
        for line in run("xdotool", "getwindowgeometry", "--shell",
                        window or self.window).stdout.decode().splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        if "WIDTH" not in values:
            raise AssertionError("the window %s is gone (program %s)" % (
                window or self.window, "still running" if self.process.poll() is None
                else "ended with %d" % self.process.returncode))
        return values

    def frame(self):
        shot = run("import", "-window", self.window, "-depth", "8", "rgb:-")
        size = self.geometry()
        if len(shot.stdout) != size["WIDTH"] * size["HEIGHT"] * 3:
            raise AssertionError("screenshot of the wrong size")
        return Frame(shot.stdout, size["WIDTH"], size["HEIGHT"], self.frame_top, self.scale)

    def wait_frame(self, check, what, timeout=STEP_TIMEOUT):
        def once():
            frame = self.frame()
            return frame if check(frame) else None
        return wait_for(once, what, timeout)

    def focus(self, window=None):
        run("xdotool", "windowfocus", "--sync", window or self.window)

    def key(self, *keys, window=None):
        self.focus(window)
        run("xdotool", "key", *keys)

    def type_text(self, text, window):
        self.focus(window)
        run("xdotool", "type", "--delay", "20", text)

    def wait_window(self, title, besides=(), left=0):
        """A window of the title other than those besides, once it shows, moved below the main
        window, left pixels from its left edge."""
        window = wait_for(lambda: next(
            (found for found in self.find_windows(title) or [] if found not in besides), None),
            "window " + title)
        # Out of the frame's way: without a window manager the boxes open over it.
        run("xdotool", "windowmove", "--sync", window, str(600 * self.place + left), "600")
        return window

    def wait_gone(self, title, timeout=STEP_TIMEOUT):
        wait_for(lambda: self.find_window(title) is None, "closing " + title, timeout)

    def accessible(self, name, role, showing=False):
        def search(node, depth):
            if node is None or depth > 14:
                return None
            if node.get_name() == name and node.get_role_name() == role and (
                    not showing or node.get_state_set().contains(Atspi.StateType.SHOWING)):
                return node
            for index in range(node.get_child_count()):
                found = search(node.get_child_at_index(index), depth + 1)
                if found is not None:
                    return found
            return None

        def once():
            # The accessibility library learns of programs that came and went from the bus
            # messages it is sent; they wait in this process's main context until handled.
            context = GLib.MainContext.default()
            while context.iteration(False):
                pass
            desktop = Atspi.get_desktop(0)
            for index in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(index)
                if app is not None and app.get_process_id() == self.process.pid:
                    found = search(app, 0)
                    if found is not None:
                        return found
            return None
        return wait_for(once, "the accessible " + role + " " + name)

    def click(self, name, role):
        # A menu's items stay in the tree while it is closed: an item is clicked once it shows.
        box = self.accessible(name, role, showing=True).get_extents(Atspi.CoordType.SCREEN)
        run("xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
            str(box.y + box.height // 2))
        run("xdotool", "click", "1")

    def start_single_game(self):
        self.key("F1")
        self.wait_frame(lambda f: f.screen() == "level select" and f.level_cursor() == 2,
                        "level selection at NORMAL")
        self.key("space")
        return self.wait_frame(lambda f: f.screen() == "playing", "the game")


class DesktopCase(unittest.TestCase):
    def setUp(self):
        self.programs = []
        # The settings each case's copies keep, in a folder of the case's own.
        self.config = tempfile.mkdtemp(prefix="vorlix-config-")
        self.addCleanup(shutil.rmtree, self.config, True)

    def tearDown(self):
        for program in self.programs:
            program.close()

    def launch(self, *args, first_screen="title", scale=1, path=None):
        # Each running copy gets its own place on the screen. On a busy machine the test's own
        # display server now and then turns a new client away: a copy that ends before its
        # window shows is started again, and said so.
        place = sum(1 for other in self.programs if other.process.poll() is None)
        for attempt in range(3):
            program = Program(place, args, scale, path, self.config)
            self.programs.append(program)
            try:
                program.wait_started(first_screen)
                return program
            except AssertionError as failure:
                if program.process.poll() is None or attempt == 2:
                    raise
                print("started again: " + str(failure), file=sys.stderr)
                # A display server that ended is replaced: every later client would be refused.
                if XVFB.poll() is not None:
                    print("the display server ended with %d; a new one is started"
                          % XVFB.returncode, file=sys.stderr)
                    start_display()

    @contextlib.contextmanager
    def own_program(self, *args, first_screen="title", path=None):
        """A copy of the game for one case of a table, closed when the case ends, failed or not,
        so that the next case's copy takes its place on the screen."""
        program = self.launch(*args, first_screen=first_screen, path=path)
        try:
            yield program
        finally:
            program.close()
            self.programs.remove(program)


class WindowTest(DesktopCase):
    def test_window_shows_the_whole_frame_under_its_menu_and_cannot_be_resized(self):
        program = self.launch()
        size = program.geometry()
        self.assertEqual(size["WIDTH"], FRAME_W)
        self.assertGreater(size["HEIGHT"], FRAME_H)
        frame = program.frame()
        # The title text's first pixels and the frame's black bottom-right corner are shown.
        self.assertTrue(frame.any_in(WHITE, 100, 100, 180, 118))
        self.assertEqual(frame.pixel(FRAME_W - 1, FRAME_H - 1), BLACK)
        hints = run("xprop", "-id", program.window, "WM_NORMAL_HINTS").stdout.decode()
        self.assertIn("program specified minimum size: 550 by %d" % size["HEIGHT"], hints)
        self.assertIn("program specified maximum size: 550 by %d" % size["HEIGHT"], hints)

    def test_a_larger_window_shows_the_frame_at_the_top_left_with_black_around(self):
        program = self.launch()
        program.start_single_game()
        # What a maximized window looks like: without a window manager the hints do not bind.
        run("xdotool", "windowsize", "--sync", program.window, "800", "600")
        wait_for(lambda: program.geometry()["WIDTH"] == 800, "the larger window")
        frame = program.wait_frame(lambda f: f.width == 800 and f.screen() == "playing",
                                   "the frame in the larger window")
        self.assertEqual(frame.pixel(700, 300), BLACK)
        self.assertEqual(frame.pixel(300, FRAME_H + 100), BLACK)

    def test_window_icon_is_the_games_icon(self):
        program = self.launch()
        shown = run("xprop", "-id", program.window, "-notype", "-f", "_NET_WM_ICON", "32c",
                    " = $0+", "_NET_WM_ICON").stdout.decode()
        words = [int(word) for word in shown.partition("=")[2].replace(",", " ").split()]
        self.assertEqual(words[:2], [32, 32])
        self.assertEqual(words[2:2 + 32 * 32], icon_resource())

    def test_window_icon_comes_at_every_size_of_the_picture(self):
        program = self.launch()
        icons = window_icons(program.window)
        # The 32-pixel icon first: a window manager that reads one image takes the first.
        self.assertEqual([size for size, _ in icons],
                         [(s, s) for s in (32, 16, 48, 64, 128, 256)])
        pictures = icon_pictures()
        for (size, _), pixels in icons:
            with self.subTest(size=size):
                self.assertEqual(pixels, pictures[size])

    def test_no_opengl_driver_is_loaded(self):
        # The game draws every frame itself: GTK is told not to probe OpenGL, whose driver and
        # compiler would otherwise stay mapped in the program for good.
        program = self.launch()
        with open("/proc/%d/maps" % program.process.pid) as maps:
            paths = {line.split()[-1] for line in maps if "/" in line}
        driver = re.compile(r"_dri\.so|libGLX_|libEGL_|libgallium|libLLVM")
        self.assertEqual(sorted(path for path in paths if driver.search(path)), [])

    def test_close_box_ends_the_program(self):
        program = self.launch()
        send_close_request(program.window)
        self.assertEqual(program.process.wait(timeout=STEP_TIMEOUT), 0)


class ScaleTest(DesktopCase):
    def assert_doubled(self, plain, doubled):
        """Every pixel of the plain frame is a 2 x 2 block of its colour in the doubled one."""
        for y in range(FRAME_H):
            row = plain.device_row(y, 0, FRAME_W)
            wanted = b"".join(row[i:i + 3] * 2 for i in range(0, len(row), 3))
            for half in range(2):
                got = doubled.device_row(2 * y + half, 0, 2 * FRAME_W)
                if got != wanted:
                    column = next(i for i in range(len(got)) if got[i] != wanted[i]) // 3
                    self.fail("frame pixel (%d, %d) is not a 2 x 2 block of its colour: device "
                              "pixel (%d, %d)" % (column // 2, y, column, 2 * y + half))

    def test_at_scale_two_every_frame_pixel_is_a_sharp_square_and_the_keys_act(self):
        plain = self.launch()
        plain_title = plain.frame()
        plain.key("F1")
        plain_levels = plain.wait_frame(lambda f: f.level_cursor() == 2, "level selection")
        plain.close()
        self.programs.remove(plain)

        doubled = self.launch(scale=2)
        self.assertEqual(doubled.geometry()["WIDTH"], 2 * FRAME_W)
        self.assert_doubled(plain_title, doubled.frame())
        doubled.key("F1")
        self.assert_doubled(plain_levels, doubled.wait_frame(lambda f: f.level_cursor() == 2,
                                                             "level selection"))
        doubled.key("Down")
        doubled.wait_frame(lambda f: f.level_cursor() == 3, "the cursor one level down")
        doubled.key("space")
        doubled.wait_frame(lambda f: f.screen() == "playing", "the game")


class MenuTest(DesktopCase):
    def test_each_item_sends_its_command(self):
        def exited(program):
            return program.process.wait(timeout=STEP_TIMEOUT) == 0
        cases = [
            ("単独", lambda p: p.wait_frame(lambda f: f.screen() == "level select",
                                            "level selection")),
            ("接続待ち", lambda p: p.wait_window(SERVER_TITLE)),
            ("他へ接続", lambda p: p.wait_window(CLIENT_TITLE)),
            ("終了", exited),
        ]
        for item, effect in cases:
            with self.subTest(item=item):
                program = self.launch()
                program.click("開始", "menu")
                program.click(item, "menu item")
                self.assertTrue(effect(program))
                program.close()

    def test_practice_item_starts_a_game_against_the_computer_at_its_strength(self):
        for strength in ("1", "5"):
            with self.subTest(strength=strength):
                program = self.launch()
                program.click("コンピュータと対戦", "menu")
                program.click("強さ " + strength, "menu item")
                program.wait_frame(lambda f: f.screen() == "level select", "level selection")
                self.assertIsNone(program.find_window(CLIENT_TITLE), "no dialog is shown")
                children = children_of(program.process.pid)
                self.assertEqual(len(children), 1)
                with open("/proc/%d/cmdline" % children[0], "rb") as cmdline:
                    arguments = cmdline.read().split(b"\0")
                self.assertEqual(arguments[arguments.index(b"--strength") + 1],
                                 strength.encode())
                program.key("space")
                program.wait_frame(lambda f: f.screen() == "playing", "the game against it")
                program.close()
                wait_for(lambda: not os.path.exists("/proc/%d" % children[0]),
                         "the opponent to end with the program")


def cursor_onto_blocks(program):
    """Waits for three rows in the well and moves the cursor, which rides just above the rising
    rows, down onto the top row of blocks."""
    program.wait_frame(lambda f: f.well_height() >= 3, "three rows in the well", timeout=30)

    def on_blocks():
        frame = program.frame()
        if frame.cursor_row() < frame.well_height():
            return True
        program.key("Down")  # dropped while a clear runs, so tried again
        time.sleep(0.2)
        return False
    wait_for(on_blocks, "the cursor on blocks")


class KeyTest(DesktopCase):
    def attempt(self, program, key, expected):
        """Press, look, release, look; retried when something else moved the well meanwhile: a
        timed rise, falling blocks or a clear."""
        for _ in range(8):
            # Keys are dropped while a clear runs: each try starts on a quiet well.
            before = program.wait_frame(lambda f: not f.clearing(), "a well with no clear")
            row = before.cursor_row()
            run("xdotool", "keydown", key)
            time.sleep(0.25)  # a few ticks: long enough for a press to show if it acted
            pressed = program.frame()
            run("xdotool", "keyup", key)
            released = program.wait_frame(
                lambda f: (f.cursor_row(), f.rows()) != (row, before.rows()),
                "the release of " + key)
            if pressed.clearing() or released.clearing():
                continue
            others = [r for r in range(12) if r != row]
            if [before.row(r) for r in others] != [released.row(r) for r in others]:
                continue
            self.assertEqual((pressed.cursor_row(), pressed.row(row)), (row, before.row(row)))
            wanted_cursor, wanted_row = expected(row, before.row(row))
            got = released.row(row)
            if wanted_row is None:  # a cursor move leaves the blocks alone
                wanted_row = before.row(row)
            # A rotation that completes a group starts its clear at once: those cells go blank.
            if released.cursor_row() == wanted_cursor and got != wanted_row and all(
                    g == w or (g in (WHITE, DARK_GREY) and w != DARK_GREY)
                    for g, w in zip(got, wanted_row)):
                continue
            self.assertEqual((released.cursor_row(), got), (wanted_cursor, wanted_row))
            return
        self.fail("the well kept moving during every try of " + key)

    def test_single_game_starts_and_the_well_rises_on_its_own(self):
        program = self.launch()
        start = program.start_single_game()
        program.wait_frame(lambda f: f.well_height() > start.well_height(), "a timed rise")

    def test_moves_act_on_release(self):
        program = self.launch()
        program.start_single_game()
        cursor_onto_blocks(program)

        cases = [
            ("Left", lambda row, cells: (row, cells[1:] + cells[:1])),
            ("Right", lambda row, cells: (row, cells[-1:] + cells[:-1])),
            ("Up", lambda row, _: (row + 1, None)),
            ("Down", lambda row, _: (row - 1, None)),
        ]
        for key, expected in cases:
            with self.subTest(key=key):
                self.attempt(program, key, expected)

    def test_holding_a_key_acts_once(self):
        program = self.launch()
        program.start_single_game()
        program.focus()
        for _ in range(6):
            before = program.frame()
            run("xdotool", "keydown", "Up")
            time.sleep(1.2)  # well past the keyboard's repeat delay
            run("xdotool", "keyup", "Up")
            program.wait_frame(lambda f: f.cursor_row() != before.cursor_row(), "the release")
            time.sleep(0.3)  # the repeated presses, had they acted, would have moved it on
            after = program.frame()
            if before.well_height() == after.well_height():
                self.assertEqual(after.cursor_row(), before.cursor_row() + 1)
                return
        self.fail("the well kept rising during every try")

    def test_keys_with_alt_and_f10_never_reach_the_game(self):
        program = self.launch()
        program.key("alt+F1")
        program.key("F10", "Escape", "Escape")
        time.sleep(0.4)
        self.assertEqual(program.frame().screen(), "title")
        program.key("F1")
        program.wait_frame(lambda f: f.screen() == "level select", "level selection")


class RefusalLater:
    """A connection the game's F3 starts and that is refused only when the test says: a listener
    whose queue is full drops the opening of the connection, so the attempt is still under way;
    closing the listener then has the next try refused, and the "ERROR" box opens."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(0)
        self.port = self.listener.getsockname()[1]
        self.fillers = []
        for _ in range(3):
            filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            filler.setblocking(False)
            filler.connect_ex(("127.0.0.1", self.port))
            self.fillers.append(filler)

    def connect(self, program):
        time.sleep(0.2)
        program.key("F3")
        fill_boxes(program, program.wait_window(CLIENT_TITLE), "127.0.0.1", str(self.port))
        program.wait_gone(CLIENT_TITLE)

    def refuse(self):
        self.listener.close()

    def close(self):
        self.listener.close()
        for filler in self.fillers:
            filler.close()


class AboutBoxTest(DesktopCase):
    def open_about(self, program):
        program.click("about", "menu item")
        return program.wait_window(ABOUT_TITLE)

    def test_a_click_on_about_opens_it_and_only_ok_or_enter_close_it(self):
        program = self.launch()
        for closing in ["click", "Return"]:
            with self.subTest(closing=closing):
                about = self.open_about(program)
                program.key("Escape", window=about)
                time.sleep(0.4)
                self.assertIsNotNone(program.find_window(ABOUT_TITLE))
                if closing == "click":
                    program.click("OK", "push button")
                else:
                    program.key("Return", window=about)
                program.wait_gone(ABOUT_TITLE)

    def test_its_close_box_leaves_it_open(self):
        program = self.launch()
        about = self.open_about(program)
        send_close_request(about)
        time.sleep(0.4)
        self.assertIsNotNone(program.find_window(ABOUT_TITLE))
        program.key("Return", window=about)
        program.wait_gone(ABOUT_TITLE)

    def test_the_main_window_takes_no_keys_while_it_is_open(self):
        program = self.launch()
        about = self.open_about(program)
        program.key("F1")
        time.sleep(0.4)
        self.assertEqual(program.frame().screen(), "title")
        program.key("Return", window=about)
        program.wait_gone(ABOUT_TITLE)
        program.key("F1")
        program.wait_frame(lambda f: f.screen() == "level select", "level selection")

    def test_an_error_box_opened_under_it_closes_then_it_does_and_keys_work_again(self):
        program = self.launch()
        refusal = RefusalLater()
        self.addCleanup(refusal.close)
        refusal.connect(program)
        about = self.open_about(program)
        refusal.refuse()
        box = program.wait_window("^ERROR$")
        self.assertIsNotNone(program.accessible("connect ERROR 10061", "label"))
        program.key("Return", window=box)
        program.wait_gone("^ERROR$")
        self.assertIsNotNone(program.find_window(ABOUT_TITLE))
        program.key("Return", window=about)
        program.wait_gone(ABOUT_TITLE)
        program.key("F1")
        program.wait_frame(lambda f: f.screen() == "level select", "level selection")

    def test_the_game_keeps_rising_under_it(self):
        program = self.launch()
        start = program.start_single_game()
        about = self.open_about(program)
        program.wait_frame(lambda f: f.well_height() > start.well_height(), "a rise under the box")
        program.key("Return", window=about)


class NestedBoxTest(DesktopCase):
    """Two boxes open at once, the second opened inside the first one's nested loop: each box
    leaves the screen as soon as it is answered, whichever loop has to end first."""

    def two_error_boxes(self, program):
        outer = open_bind_error_box(self, program)
        # The main window keeps its keys under an ERROR box.
        return outer, open_bind_error_box(self, program, besides=[outer], left=300)

    def about_inside_an_error_box(self, program):
        outer = open_bind_error_box(self, program)
        program.click("about", "menu item")
        return outer, program.wait_window(ABOUT_TITLE, left=300)

    def error_box_inside_about(self, program):
        refusal = RefusalLater()
        self.addCleanup(refusal.close)
        refusal.connect(program)
        program.click("about", "menu item")
        outer = program.wait_window(ABOUT_TITLE)
        refusal.refuse()
        return outer, program.wait_window("^ERROR$", left=300)

    def test_each_box_leaves_the_screen_when_it_is_answered_in_either_order(self):
        cases = [
            ("two ERROR boxes", self.two_error_boxes),
            ("an About box inside an ERROR box", self.about_inside_an_error_box),
            ("an ERROR box inside the About box", self.error_box_inside_about),
        ]

        def shown(program, window):
            found = program.find_windows(".*")
            return found is None or window in found  # a hung search tells nothing

        def main_window_takes_keys(program):
            program.key("F1")
            program.wait_frame(lambda f: f.screen() == "level select", "level selection")

        for name, opening in cases:
            for first in ("outer", "inner"):
                with self.subTest(boxes=name, answered_first=first):
                    with self.own_program() as program:
                        outer, inner = opening(program)
                        boxes = [outer, inner] if first == "outer" else [inner, outer]
                        about = program.find_window(ABOUT_TITLE)
                        program.key("Return", window=boxes[0])
                        wait_for(lambda: not shown(program, boxes[0]),
                                 "the %s box, answered first, to leave the screen" % first)
                        self.assertTrue(shown(program, boxes[1]), "the other box stays open")
                        # Once the About box is answered the main window takes keys again, under
                        # whatever box is still open.
                        if boxes[0] == about:
                            main_window_takes_keys(program)
                        program.key("Return", window=boxes[1])
                        wait_for(lambda: not shown(program, boxes[1]), "the other box to close")
                        if boxes[0] != about:
                            main_window_takes_keys(program)


class SettingsDialogTest(DesktopCase):
    def test_server_dialog_leaves_the_main_window_playing(self):
        program = self.launch()
        program.key("F2")
        dialog = program.wait_window(SERVER_TITLE)
        # Keys still reach the main window, and its game ticks under the open dialog.
        start = program.start_single_game()
        program.wait_frame(lambda f: f.well_height() > start.well_height(),
                           "a rise under the dialog")
        self.assertIsNotNone(program.find_window(SERVER_TITLE))
        program.key("Escape", window=dialog)
        program.wait_gone(SERVER_TITLE)

    def test_cancel_keeps_the_title(self):
        program = self.launch()
        for key in ["F2", "F3"]:
            with self.subTest(key=key):
                program.key(key)
                dialog = program.wait_window(SERVER_TITLE if key == "F2" else CLIENT_TITLE)
                program.key("Tab", "Return", window=dialog)  # Cancel follows OK
                program.wait_gone(SERVER_TITLE if key == "F2" else CLIENT_TITLE)
                time.sleep(0.3)
                self.assertEqual(program.frame().screen(), "title")


class MessageBoxTest(DesktopCase):
    def test_a_failed_start_shows_the_error_box_without_owner(self):
        program = self.launch()
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            program.key("F2")
            dialog = program.wait_window(SERVER_TITLE)
            fill_boxes(program, dialog, str(taken.getsockname()[1]))
            box = program.wait_window("^ERROR$")
            self.assertIsNotNone(program.accessible("socket Bindエラー", "label"))
        # Its nested loop leaves the main window's keys working.
        program.start_single_game()
        self.assertIsNotNone(program.find_window("^ERROR$"))
        program.key("Return", window=box)
        program.wait_gone("^ERROR$")


class ShownFrameTest(DesktopCase):
    """The window shows the frame drawn last, whatever exposes, boxes and ticks come between: a
    handler that changes the log and then opens a box has the box's exposes (of the closed menu,
    of the dialog closed before it) drawn in its nested loop, often before its next tick."""

    def open_from_menu(self, item, title):
        def opening(program):
            program.click("開始", "menu")
            program.click(item, "menu item")
            return program.wait_window(title), title
        return opening

    def open_error_box(self, program):
        return open_bind_error_box(self, program, dialog_over_frame=True), "^ERROR$"

    def test_the_log_a_box_opens_on_shows_while_it_is_open_and_after_it_closes(self):
        cases = [
            ("menu 接続待ち", self.open_from_menu("接続待ち", SERVER_TITLE), ["server waiting..."]),
            ("menu 他へ接続", self.open_from_menu("他へ接続", CLIENT_TITLE), ["接続中..."]),
            ("F2 with the port in use", self.open_error_box,
             ["server waiting...", "start tcp server", "socket OK"]),
        ]
        # Whether an expose comes before the next tick is a matter of timing, so each case is
        # tried a few times, each on a program of its own: the menu's 接続待ち and 他へ接続 act
        # only in the mode a program starts in.
        for attempt in range(3):
            for name, opening, lines in cases:
                what = "%s, try %d: the log %r" % (name, attempt + 1, lines)
                with self.own_program() as program:
                    box, title = opening(program)
                    program.wait_frame(lambda f: f.shows_log(lines), what + " under the box")
                    # Esc cancels a settings dialog and closes the ERROR box alike.
                    program.key("Escape", window=box)
                    program.wait_gone(title)
                    program.wait_frame(lambda f: f.shows_log(lines) and f.screen() == "title",
                                       what + " after the box closed")


def open_bind_error_box(case, program, dialog_over_frame=False, besides=(), left=0):
    """F2 answered with a port that is taken: the "ERROR" box it opens, other than those besides,
    moved left pixels right of the main window's left edge."""
    taken = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    case.addCleanup(taken.close)
    taken.bind(("127.0.0.1", 0))
    taken.listen(1)
    program.key("F2")
    dialog = program.wait_window(SERVER_TITLE)
    if dialog_over_frame:
        # Over the frame's lower part, away from the log, as a window manager may place it:
        # closing it exposes the frame under it.
        run("xdotool", "windowmove", "--sync", dialog, str(600 * program.place), "250")
    fill_boxes(program, dialog, str(taken.getsockname()[1]))
    return program.wait_window("^ERROR$", besides, left)


def fill_boxes(program, dialog, *texts):
    """Types into a settings dialog's boxes and confirms with Enter."""
    # Focus starts on OK; the boxes come after OK and Cancel in the tab order.
    program.key("Tab", "Tab", window=dialog)
    for index, text in enumerate(texts):
        if index > 0:
            program.key("Tab", window=dialog)
        program.key("ctrl+a", window=dialog)
        program.type_text(text, dialog)
    program.key("Return", window=dialog)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return str(probe.getsockname()[1])


class VersusTest(DesktopCase):
    def free_port(self):
        return free_port()

    def test_server_and_client_reach_level_selection_and_play(self):
        server, client = self.launch(), self.launch()
        port = self.free_port()
        server.key("F2")
        fill_boxes(server, server.wait_window(SERVER_TITLE), port)
        server.wait_gone(SERVER_TITLE)
        # The server accepts its client inside the About box's nested loop.
        server.click("about", "menu item")
        about = server.wait_window(ABOUT_TITLE)
        client.key("F3")
        fill_boxes(client, client.wait_window(CLIENT_TITLE), "127.0.0.1", port)
        client.wait_gone(CLIENT_TITLE)
        for program in (server, client):
            program.wait_frame(lambda f: f.screen() == "level select", "level selection")
        self.assertIsNotNone(server.find_window(ABOUT_TITLE))
        server.key("Return", window=about)
        server.wait_gone(ABOUT_TITLE)
        server.key("space")
        server.wait_frame(lambda f: f.screen() == "waiting", "waiting for the client")
        client.key("space")
        for program in (server, client):
            program.wait_frame(lambda f: f.screen() == "playing", "the versus game")


def children_of(pid):
    """The processes whose parent is pid, from their status files."""
    children = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as stat:
                # The parent is the second field after the name, which ends at the last ")".
                if int(stat.read().rpartition(")")[2].split()[1]) == pid:
                    children.append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    return children


def start_opponent():
    """A computer opponent serving on a free loopback port, and its port once it listens."""
    opponent = subprocess.Popen([os.path.join(os.path.dirname(PROGRAM), "vorlix-cpu"), "--serve",
                                 "0", "--once", "--strength", "1"], stdout=subprocess.PIPE,
                                env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    ready, _, _ = select.select([opponent.stdout], [], [], STEP_TIMEOUT)
    line = opponent.stdout.readline().decode() if ready else ""
    if not line.startswith("listening "):
        opponent.kill()
        raise AssertionError("the opponent did not listen: %r" % line)
    return opponent, line.split()[1]


class StartOptionsTest(DesktopCase):
    def test_practice_shows_the_level_selection_that_f3_and_its_answers_show(self):
        practice = self.launch("--practice", "1", first_screen="level select")
        self.assertIsNone(practice.find_window(CLIENT_TITLE), "no dialog is shown")
        # The same connection by hand: F3, with the address of an opponent typed into the dialog.
        opponent, port = start_opponent()
        self.addCleanup(opponent.stdout.close)
        self.addCleanup(opponent.wait, timeout=STEP_TIMEOUT)
        self.addCleanup(opponent.terminate)
        by_hand = self.launch()
        by_hand.key("F3")
        fill_boxes(by_hand, by_hand.wait_window(CLIENT_TITLE), "127.0.0.1", port)
        by_hand.wait_gone(CLIENT_TITLE)
        shown = by_hand.wait_frame(lambda f: f.screen() == "level select", "level selection")
        # Mode label, level names, cursor and event log alike, pixel for pixel, but for the log's
        # line of the address that answered, which names each one's own opponent's port.
        answered = frame_text.LOG_TOP + frame_text.LOG_SPACING * 5

        def without_answered_line(frame):
            data = frame.frame_bytes()
            row = FRAME_W * 3
            return data[:answered * row] + data[(answered + frame_text.LOG_SPACING) * row:]

        def names_its_opponent(frame, port_text):
            return not frame_text.text_wrong(frame.pixel, frame_text.LOG_LEFT, answered,
                                             "connected to 127.0.0.1:" + port_text,
                                             frame_text.GREY)

        wait_for(lambda: without_answered_line(practice.frame()) ==
                 without_answered_line(by_hand.frame()),
                 "the practice program's frame to be the one F3 gives")
        self.assertTrue(names_its_opponent(by_hand.frame(), str(port)))
        self.assertTrue(names_its_opponent(practice.frame(), ""))
        self.assertEqual(shown.level_cursor(), 0)
        # The computer chooses its level a second after level selection opens; the game starts
        # once the player has chosen too.
        practice.key("space")
        practice.wait_frame(lambda f: f.screen() == "playing", "the game against the computer")

    def test_the_opponent_ends_with_the_program(self):
        practice = self.launch("--practice", first_screen="level select")
        children = children_of(practice.process.pid)
        self.assertEqual(len(children), 1)
        opponent = children[0]
        practice.close()
        wait_for(lambda: not os.path.exists("/proc/%d" % opponent), "the opponent to end")

    def test_serve_and_connect_answer_the_dialogs_of_f2_and_f3(self):
        port = free_port()
        server = self.launch("--serve", port)
        client = self.launch("--connect", "127.0.0.1:" + port, first_screen="level select")
        server.wait_frame(lambda f: f.screen() == "level select", "the server's level selection")
        for program in (server, client):
            self.assertIsNone(program.find_window(SERVER_TITLE))
            self.assertIsNone(program.find_window(CLIENT_TITLE))
        server.key("space")
        client.key("space")
        for program in (server, client):
            program.wait_frame(lambda f: f.screen() == "playing", "the versus game")

    def test_an_opponent_that_cannot_start_shows_an_error_box_then_the_title(self):
        cases = [
            ("no vorlix-cpu beside the program", None),
            ("a vorlix-cpu that ends without listening", "#!/bin/sh\nexit 0\n"),
        ]
        for name, opponent in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(prefix="vorlix-practice-")
                self.addCleanup(shutil.rmtree, folder)
                copy = os.path.join(folder, "vorlix")
                shutil.copy2(PROGRAM, copy)
                if opponent is not None:
                    with open(os.path.join(folder, "vorlix-cpu"), "w") as script:
                        script.write(opponent)
                    os.chmod(os.path.join(folder, "vorlix-cpu"), 0o755)
                with self.own_program("--practice", path=copy) as program:
                    box = program.wait_window("^ERROR$")
                    self.assertIsNotNone(program.accessible(
                        "practice ERROR: the computer opponent could not be started", "label"))
                    program.key("Return", window=box)
                    program.wait_gone("^ERROR$")
                    self.assertEqual(program.frame().screen(), "title")
                    self.assertIsNone(program.process.poll(), "the program runs on")
                    program.key("F1")
                    program.wait_frame(lambda f: f.screen() == "level select", "level selection")

    def test_a_bad_option_is_a_usage_error(self):
        for args, said in ((["--practice", "6"], b"vorlix: no strength from 1 to 5: '6'"),
                           (["--serve", "port"], b"vorlix: no port from 1 to 65535: 'port'"),
                           (["--connect"], b"vorlix: no host to connect to in ''"),
                           (["--fast"], b"vorlix: unknown option '--fast'")):
            done = subprocess.run([PROGRAM, *args], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=STEP_TIMEOUT,
                                  env=dict(os.environ, DISPLAY=DISPLAY,
                                           ASAN_OPTIONS="detect_leaks=0"))
            self.assertEqual(done.returncode, 2, args)
            self.assertEqual(done.stderr, said + b"\nTry 'vorlix --help' for the options.\n")


KEYS_TITLE = "^keys$"


class SettingsKeptTest(DesktopCase):
    def settings_text(self):
        with open(os.path.join(self.config, "vorlix", "settings.ini"), encoding="ascii") as kept:
            return kept.read()

    def test_a_host_typed_into_f3_is_its_default_at_the_next_start(self):
        with self.own_program() as program:
            refusal = RefusalLater()
            self.addCleanup(refusal.close)
            program.key("F3")
            fill_boxes(program, program.wait_window(CLIENT_TITLE), "127.0.0.1",
                       str(refusal.port))
            program.wait_gone(CLIENT_TITLE)
        self.assertIn("\n[versus]\nhost=127.0.0.1\n", self.settings_text())
        with self.own_program() as program:
            program.key("F3")
            program.wait_window(CLIENT_TITLE)
            wait_for(lambda: sorted(entry_texts(program)) == sorted(["127.0.0.1",
                                                                    str(refusal.port)]),
                     "the dialog's boxes with the host and port typed before")

    def open_keys(self, program):
        program.click("settings", "menu")
        program.click("keys", "menu item")
        return program.wait_window(KEYS_TITLE)

    def assign(self, program, dialog, action, key):
        program.click(action, "push button")
        program.accessible("press the key for " + action, "label")
        program.key(key, window=dialog)

    def test_rotate_left_on_another_key_plays_after_a_restart_and_a_taken_key_is_refused(self):
        with self.own_program() as program:
            dialog = self.open_keys(program)
            # The main window takes no keys while the dialog is open.
            self.assign(program, dialog, "rotate left", "a")
            self.assertIsNotNone(program.accessible("rotate left: A", "label"))
            self.assign(program, dialog, "rotate right", "a")
            self.assertIsNotNone(program.accessible(
                "refused: A is the key of rotate left", "label"))
            self.assign(program, dialog, "choose level", "F1")
            self.assertIsNotNone(program.accessible(
                "refused: F1 is the key of title: single play", "label"))
            program.click("OK", "push button")
            program.wait_gone(KEYS_TITLE)
            self.assertEqual(program.frame().screen(), "title")
        kept = self.settings_text()
        self.assertIn("\nrotate_left=A\nrotate_right=Right\nchoose_level=Space\n", kept)

        program = self.launch()
        program.start_single_game()
        cursor_onto_blocks(program)
        KeyTest.attempt(self, program, "a", lambda row, cells: (row, cells[1:] + cells[:1]))
        # Left is no longer a key of the game's: the well stays as the ticks leave it.
        for _ in range(8):
            before = program.wait_frame(lambda f: not f.clearing(), "a well with no clear")
            program.key("Left")
            time.sleep(0.3)
            after = program.frame()
            if after.well_height() == before.well_height() and not after.clearing():
                self.assertEqual(after.rows(), before.rows())
                break
        else:
            self.fail("the well kept moving during every try of Left")

    def test_defaults_give_back_the_games_own_keys(self):
        with open_settings(self.config, "[keys]\nsingle_play=Q\n"):
            pass
        program = self.launch()
        program.key("F1")
        time.sleep(0.4)
        self.assertEqual(program.frame().screen(), "title")
        self.open_keys(program)
        program.click("defaults", "push button")
        program.click("OK", "push button")
        program.wait_gone(KEYS_TITLE)
        self.assertIn("\nsingle_play=F1\n", self.settings_text())
        program.key("F1")
        program.wait_frame(lambda f: f.screen() == "level select", "level selection")

    def test_block_marks_show_in_play_and_stay_on_at_the_next_start(self):
        with self.own_program() as program:
            program.start_single_game()
            program.wait_frame(lambda f: f.well_height() >= 2, "two rows in the well",
                               timeout=30)
            program.click("settings", "menu")
            program.click("block marks", "check menu item")
            program.wait_frame(marks_shown, "the blocks' marks")
        self.assertIn("\n[view]\nblock_marks=true\n", self.settings_text())
        program = self.launch()
        program.start_single_game()
        program.wait_frame(marks_shown, "the blocks' marks after a restart")


def entry_texts(program):
    """The texts of the program's text boxes that show, in the accessibility tree's order."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass
    texts = []

    def search(node, depth):
        if node is None or depth > 14:
            return
        if node.get_role_name() == "text" and node.get_state_set().contains(
                Atspi.StateType.SHOWING):
            texts.append(Atspi.Text.get_text(node, 0, -1))
        for index in range(node.get_child_count()):
            search(node.get_child_at_index(index), depth + 1)
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == program.process.pid:
            search(app, 0)
    return texts


def marks_shown(frame):
    """Whether a solid block of the bottom row has black or white pixels in its middle."""
    for column in range(8):
        left, top = 50 + 24 * column, 270
        fill = frame.pixel(left + 2, top + 2)
        if fill in (DARK_GREY, WHITE, BLACK):
            continue
        return any(frame.pixel(x, y) in (BLACK, WHITE)
                   for y in range(top + 4, top + 15) for x in range(left + 6, left + 17))
    return False


@contextlib.contextmanager
def open_settings(config, text):
    os.makedirs(os.path.join(config, "vorlix"), exist_ok=True)
    with open(os.path.join(config, "vorlix", "settings.ini"), "w", encoding="ascii") as kept:
        kept.write(text)
        yield kept


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    start_display()
    try:
        unittest.main(verbosity=2)
    finally:
        XVFB.terminate()
        XVFB.wait(timeout=STEP_TIMEOUT)
