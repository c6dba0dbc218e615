#!/usr/bin/env python3
# Smoke test of the Windows program under Wine on a virtual X display, driven by xdotool and read
# back from screenshots: it starts with its window and menu, F1 and Space start a game, a larger
# window keeps the frame unscaled at its top-left corner, system keys stay out of the game, the
# About box keeps its keys, a refused connection shows its ERROR box, the menu's exit ends it, the
# log line a dialog or box opens on shows while it is open and after it closes, it plays the Linux
# headless copy over loopback through a level choice, as server and as client, and --version and
# a bad option show a message box instead of the game and end with 0 and 2.
#
# The texts the system shows for the program, its title, menu, dialogs and boxes, are read back
# through the front end in a program of its own (front_end_texts.exe) and compared with the
# program's resources and the game's texts. They read the same under a system locale other than
# Japanese, whose code page is not Shift-JIS: the program's window, menu, dialogs and boxes are
# checked again under C.UTF-8 (and en_US.UTF-8 where the system has it), with the same frames.
#
# Everything runs in a fresh Wine prefix for each locale under a temporary folder, every wait is
# bounded, and all it starts is ended at the close. Exits 0 when every check passed, 1 when one
# failed, and 77 (skipped) only when Wine cannot run here at all.
#
# Usage: wine_smoke.py VORLIX_EXE VORLIX_PEER FRONT_END_TEXTS_EXE

import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

# The game's font, to read its texts back from the screenshots.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gtk"))
import frame_text  # noqa: E402

# The texts of the program's resources.
import check_resources  # noqa: E402

SKIPPED = 77
JAPANESE = "ja_JP.UTF-8"
# Locales whose code page is not Shift-JIS, each checked where the system has it.
OTHER_LOCALES = ["C.UTF-8", "en_US.UTF-8"]
MAIN_TITLE = "^VORLIX K/8$"
SERVER_DIALOG_TITLE = "^サーバ設定$"
CLIENT_DIALOG_TITLE = "^クライアント設定$"
ABOUT_BOX_TITLE = "^VORLIX K/8 について$"
MESSAGE_BOX_TITLE = "^ERROR$"
# The well backgrounds: a game on screen shows two of them, no other screen shows this colour.
WELL_BACKGROUND = (0x44, 0x44, 0x44)
WHITE = (0xFF, 0xFF, 0xFF)
WELL_PIXELS_OF_A_GAME = 20000
LEVEL_SELECT = "screen 1"
# The Linux copy's whole run from its start, in seconds: it reaches its game well within it.
PEER_SECONDS = "30"
# The frame the game draws, in pixels.
FRAME_WIDTH, FRAME_HEIGHT = 550, 380
PLAYING = "screen 2"


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        # Written after each check's name: the locale the checks run under, when not Japanese.
        self.under = ""

    def expect(self, name, ok, detail=""):
        name += self.under
        if ok:
            self.passed += 1
            print("ok - " + name, flush=True)
        else:
            self.failed += 1
            print("FAIL - %s%s" % (name, ": " + detail if detail else ""), flush=True)
        return ok


class Picture:
    """A screenshot of one window: its width, height and RGB bytes, rows top to bottom."""

    def __init__(self, ppm):
        parts = []
        index = 0
        # The P6 header: magic, width, height, maximum, each followed by white space.
        while len(parts) < 4:
            while ppm[index : index + 1].isspace():
                index += 1
            end = index
            while not ppm[end : end + 1].isspace():
                end += 1
            parts.append(ppm[index:end])
            index = end
        index += 1
        if parts[0] != b"P6" or parts[3] != b"255":
            raise ValueError("not an 8-bit PPM picture")
        self.width, self.height = int(parts[1]), int(parts[2])
        self.data = ppm[index : index + self.width * self.height * 3]

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at : at + 3])

    def count(self, colour):
        wanted = bytes(colour)
        return sum(1 for at in range(0, len(self.data), 3) if self.data[at : at + 3] == wanted)

    def only_black(self, left, top):
        """Whether everything right of column left and below row top is black."""
        return all(
            self.pixel(x, y) == (0, 0, 0)
            for y in range(self.height)
            for x in range(self.width)
            if x >= left and y >= top
        )

    def menu_bar(self):
        """(height, dark pixels) of the light band along the top: the menu bar and its texts."""
        height = 0
        while height < self.height and min(self.pixel(self.width - 4, height)) >= 0xC0:
            height += 1
        dark = sum(
            1
            for y in range(height)
            for x in range(min(self.width, 160))
            if max(self.pixel(x, y)) < 0x60
        )
        return height, dark

    def menu_items(self):
        """The x centres of the menu bar's texts, left to right."""
        height, _ = self.menu_bar()
        columns = [
            x
            for x in range(self.width)
            if any(max(self.pixel(x, y)) < 0x60 for y in range(height))
        ]
        groups = []
        for x in columns:
            if groups and x - groups[-1][-1] <= 6:
                groups[-1].append(x)
            else:
                groups.append([x])
        return [(group[0] + group[-1]) // 2 for group in groups], height // 2


class Session:
    """Xvfb, a Wine prefix and the processes started in them, all under one temporary folder."""

    def __init__(self, locale):
        self.folder = tempfile.mkdtemp(prefix="vorlix-wine-")
        self.locale = locale
        self.env = dict(os.environ)
        self.xvfb = None
        self.wine_log = None
        self.programs = []

    def run(self, command, seconds, **options):
        return subprocess.run(command, env=self.env, timeout=seconds, **options)

    def prepare_locale(self):
        # The Japanese locale, whose code page is 932, is made here when the system lacks it.
        if self.locale == JAPANESE and not has_locale(JAPANESE):
            locales = os.path.join(self.folder, "locale")
            os.makedirs(locales)
            subprocess.run(
                ["localedef", "-i", "ja_JP", "-f", "UTF-8", os.path.join(locales, JAPANESE)],
                timeout=120,
                check=False,
            )
            self.env["LOCPATH"] = locales
        self.env["LC_ALL"] = self.locale

    def start_display(self):
        reader, writer = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(writer,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(writer)
        ready, _, _ = select.select([reader], [], [], 20)
        number = os.read(reader, 64).decode().strip() if ready else ""
        os.close(reader)
        if not number:
            raise RuntimeError("Xvfb gave no display")
        self.env["DISPLAY"] = ":" + number

    def start_wine(self):
        self.env["WINEPREFIX"] = os.path.join(self.folder, "prefix")
        # Only Wine's error messages, into a log that a failed check shows the end of.
        self.env["WINEDEBUG"] = "-all,err+all"
        self.wine_log = open(os.path.join(self.folder, "wine.log"), "ab")
        # No installer dialogs for the runtimes Wine would offer to fetch, and no desktop menu
        # entries; what Wine still keeps in the home folder stays in the temporary one.
        self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
        self.env["HOME"] = self.folder
        self.env["XDG_CACHE_HOME"] = os.path.join(self.folder, "cache")
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.folder, "config")
        self.env["XDG_DATA_HOME"] = os.path.join(self.folder, "data")
        boot = self.run(["wineboot", "-i"], 240, capture_output=True, text=True)
        self.run(["wineserver", "-w"], 120)
        return boot.returncode == 0, (boot.stdout + boot.stderr).strip()[-400:]

    def start(self, command, **options):
        process = subprocess.Popen(command, env=self.env, **options)
        self.programs.append(process)
        return process

    def start_windows_program(self, arguments, title, seconds=90):
        """Starts the Windows program and waits for a window of that title; gives the process and
        the window, or None. A program whose window does not come is tried once more after the
        prefix's Wine processes are ended: on a busy machine Wine's desktop process can fail to
        start in time, and then no program of the prefix shows a window until it is restarted."""
        for attempt in range(2):
            program = self.start(["wine", *arguments], stdout=self.wine_log, stderr=self.wine_log)
            window = self.find_window(title, seconds)
            if window is not None:
                return program, window
            self.stop(program)
            print("no window %s after %d s; the end of Wine's log:" % (title, seconds), flush=True)
            self.wine_log.flush()
            with open(self.wine_log.name, "rb") as log:
                for line in log.read()[-3000:].decode(errors="replace").splitlines()[-25:]:
                    print("    " + line, flush=True)
            if attempt == 0:
                try:
                    self.run(["wineserver", "-k"], 30)
                    self.run(["wineserver", "-w"], 60)
                except (OSError, subprocess.TimeoutExpired):
                    pass
                # A display server that ended (on a busy machine one can fail its start after
                # giving its number) is replaced by a new one.
                if self.xvfb.poll() is not None:
                    print("the display server ended with %d; a new one is started"
                          % self.xvfb.returncode, flush=True)
                    self.start_display()
        return program, None

    def stop(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(10)

    def close(self):
        for process in self.programs:
            self.stop(process)
        if "WINEPREFIX" in self.env:
            try:
                self.run(["wineserver", "-k"], 30)
            except (OSError, subprocess.TimeoutExpired):
                pass
        if self.xvfb is not None:
            self.stop(self.xvfb)
        if self.wine_log is not None:
            self.wine_log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    # The display, through xdotool and ImageMagick.

    def find_window(self, title, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = self.run(
                ["xdotool", "search", "--onlyvisible", "--name", title],
                10,
                capture_output=True,
                text=True,
            ).stdout.split()
            if found:
                return found[0]
            time.sleep(0.25)
        return None

    def press(self, window, *keys):
        # A whole press and release each: a lone release can be lost on the way to Wine.
        self.run(["xdotool", "windowfocus", "--sync", window], 10, check=False)
        self.run(["xdotool", "key", "--delay", "80"] + list(keys), 10, check=False)

    def keys(self, window, *steps):
        """A raw xdotool sequence of commands, sent in one go; with no window, to the one that has
        the focus (an open menu, say)."""
        if window is not None:
            self.run(["xdotool", "windowfocus", "--sync", window], 10, check=False)
        self.run(["xdotool"] + list(steps), 10, check=False)

    def type_text(self, window, text):
        self.run(["xdotool", "windowfocus", "--sync", window], 10, check=False)
        self.run(["xdotool", "type", "--delay", "80", text], 10, check=False)

    def click(self, window, x, y):
        self.run(["xdotool", "mousemove", "--window", window, str(x), str(y)], 10, check=False)
        self.run(["xdotool", "click", "1"], 10, check=False)

    def gone(self, title, seconds):
        return wait_until(lambda: self.find_window(title, 0.5) is None, seconds)

    def confirm(self, window, title):
        """Enter on a dialog or box until it closes (a key can be lost while Wine is busy);
        whether it closed."""
        for _ in range(2):
            self.press(window, "Return")
            if self.gone(title, 6):
                return True
        return False

    def picture(self, window):
        # On a busy machine a screenshot now and then takes too long: it counts as none, and the
        # waits that take pictures try again until their own time is up.
        try:
            shot = self.run(["import", "-window", window, "-depth", "8", "ppm:-"], 20,
                            capture_output=True)
        except subprocess.TimeoutExpired:
            return None
        return Picture(shot.stdout) if shot.returncode == 0 and shot.stdout else None

    def wait_for_picture(self, window, test, seconds):
        """Screenshots until test(picture) holds; gives the last picture and whether it held."""
        deadline = time.monotonic() + seconds
        picture = None
        while time.monotonic() < deadline:
            picture = self.picture(window)
            if picture is not None and test(picture):
                return picture, True
            time.sleep(0.3)
        return picture, False


def has_locale(name):
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    wanted = name.lower().replace("-", "")
    return any(listed_name.lower().replace("-", "") == wanted for listed_name in listed)


def free_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def listening(port):
    """Whether some socket listens on the TCP port, read from the kernel's tables of both families,
    not by a connect (which the server would take for its client)."""
    rows = []
    for path in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(path) as table:
                rows += table.read().splitlines()[1:]
        except OSError:
            pass
    for row in rows:
        fields = row.split()
        if len(fields) > 3 and fields[3] == "0A" and int(fields[1].split(":")[1], 16) == port:
            return True
    return False


def has_ipv6_loopback():
    try:
        probe = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        probe.bind(("::1", 0))
        probe.close()
        return True
    except OSError:
        return False


def wait_until(test, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return True
        time.sleep(0.2)
    return test()


def game_on_screen(picture):
    return picture.count(WELL_BACKGROUND) >= WELL_PIXELS_OF_A_GAME


def title_on_screen(picture):
    """The title: the menu bar drawn, white text in the upper part below it (none in the lowest
    quarter, so the frame is the right way up), and no well."""
    bar, _ = picture.menu_bar()

    def white(top, bottom):
        return sum(
            1
            for y in range(top, bottom)
            for x in range(0, picture.width, 2)
            if picture.pixel(x, y) == (255, 255, 255)
        )

    lowest = picture.height * 3 // 4
    return (
        0 < bar < picture.height
        and white(bar, lowest) > 100
        and white(lowest, picture.height) == 0
        and picture.count(WELL_BACKGROUND) == 0
    )


# The texts a settings dialog's boxes start with.
BOX_TEXTS = {1000: "localhost", 1001: "50000"}
CONTROL_CLASSES = {"DEFPUSHBUTTON": "Button", "PUSHBUTTON": "Button", "LTEXT": "Static",
                   "EDITTEXT": "Edit"}


def dialog_lines(number, box_texts=BOX_TEXTS):
    """What front_end_texts.exe writes of one of the resources' dialogs: its caption, then each
    control in tab order as class, id and text."""
    _, caption, controls = check_resources.DIALOGS[number]
    return ["window\t" + caption] + [
        "control\t%s\t%d\t%s" % (CONTROL_CLASSES[kind], ident,
                                  box_texts[ident] if kind == "EDITTEXT" else text)
        for kind, text, ident, *_ in controls
    ]


def message_box_lines(text):
    """An ERROR box: the game's caption and text, and its one button, OK."""
    return ["window\tERROR", "button\t1", "text\t" + text]


def menu_lines():
    return ["\t".join(str(field) for field in item if field is not None)
            for item in check_resources.MENU]


def shift_jis(text):
    return text.encode("cp932").hex(" ")


# The steps of front_end_texts.exe and what each writes.
FRONT_END_TEXTS = [
    ("main window", ["title\tVORLIX K/8"] + menu_lines()),
    ("about", dialog_lines(103)),
    ("server on a port in use", dialog_lines(105) + message_box_lines("socket Bindエラー")),
    ("client refused", dialog_lines(104) + message_box_lines("connect ERROR 10061")),
    # The Shift-JIS the client dialog hands back: whole, and cut in whole characters to 4 and 5
    # bytes (the capacity less its 0).
    ("whole", dialog_lines(104) + ["answered\tOK", "host\t" + shift_jis("ソフト表示ｷｬﾝｾﾙ"),
                                   "port\t" + shift_jis("50001")]),
    ("cut", dialog_lines(104, {1000: "ﾎｽﾄ", 1001: "5000"}) + ["answered\tOK", "host\t" + shift_jis("1ソ"),
                                 "port\t" + shift_jis("ﾎﾟｰﾄ")]),
]


def steps_of(output):
    """front_end_texts.exe's lines, step by step in their order, up to its last line, "end":
    {step: lines}, or None without that line. A message box (captioned ERROR) is the system's own
    dialog, of which its text and its buttons' ids are the program's: its other controls are left
    out."""
    steps = {}
    lines = None
    in_box = False
    for line in output.splitlines():
        fields = line.split("\t")
        if fields == ["end"]:
            return steps
        if fields[0] == "step":
            lines = steps.setdefault(fields[1], [])
            continue
        if lines is None:
            continue
        if fields[0] == "window":
            in_box = fields[1:] == ["ERROR"]
        elif in_box and fields[0] == "control":
            if fields[1] == "Button":
                line = "button\t" + fields[2]
            elif fields[1] == "Static" and fields[3]:
                line = "text\t" + fields[3]
            else:
                continue
        lines.append(line)
    return steps


def front_end_texts(session, checks, texts_exe):
    """The title, the menu, the dialogs and the boxes, and the settings typed in, read back."""
    if not checks.expect("the texts' program is built", os.path.exists(texts_exe), texts_exe):
        return
    taken = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    taken.bind(("127.0.0.1", 0))
    taken.listen(1)
    # Bound but not listening: a connection to it is refused.
    refused = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refused.bind(("127.0.0.1", 0))
    try:
        ran = session.run(["wine", texts_exe, str(taken.getsockname()[1]),
                           str(refused.getsockname()[1])], 240, capture_output=True)
    except subprocess.TimeoutExpired:
        ran = None
    finally:
        taken.close()
        refused.close()
    if not checks.expect("the texts' program ends with status 0", ran and ran.returncode == 0,
                         repr(ran and (ran.returncode, ran.stderr[-600:]))):
        return
    output = ran.stdout.decode("utf-8", errors="replace")
    steps = steps_of(output)
    names = [step for step, _ in FRONT_END_TEXTS]
    if not checks.expect("the texts' program runs its steps in turn to its end",
                         steps is not None and list(steps) == names, repr(output[-600:])):
        return
    for step, expected in FRONT_END_TEXTS:
        shown = steps[step]
        checks.expect("the texts of %s read as the program's" % step, shown == expected,
                      "\n    shown:    %r\n    expected: %r" % (shown, expected))


def single_game(session, checks, exe):
    """A game in the window; the title's picture, or None."""
    program, window = session.start_windows_program([exe], MAIN_TITLE)
    if not checks.expect("the main window appears", window is not None):
        return None
    picture, ok = session.wait_for_picture(window, title_on_screen, 20)
    checks.expect("the title screen is drawn in the window", ok)
    title = picture if ok else None
    if picture is not None:
        # The outer size is 550 x 380; the X window is that less the frame the system draws.
        checks.expect(
            "the window is close to 550 x 380",
            500 <= picture.width <= 550 and 300 <= picture.height <= 380,
            "%d x %d" % (picture.width, picture.height),
        )
        bar, dark = picture.menu_bar()
        checks.expect(
            "the menu bar is shown with its texts",
            12 <= bar <= 40 and dark >= 20,
            "bar %d rows, %d text pixels" % (bar, dark),
        )
    session.press(window, "F1")
    session.press(window, "space")
    game, ok = session.wait_for_picture(window, game_on_screen, 15)
    checks.expect("F1 and Space start a game", ok)
    if ok:
        # As when maximized: the frame stays 550 x 380 at the client area's top-left corner,
        # unscaled, and the rest of the larger window shows the black background.
        session.run(["xdotool", "windowsize", window, "800", "600"], 10, check=False)
        # The window takes its new size before the program repaints it, so the check waits
        # for a picture of the new size that shows the wells again.
        larger, ok = session.wait_for_picture(window, lambda p: p.width == 800, 10)
        if checks.expect("the window takes a larger size", ok):
            repainted, _ = session.wait_for_picture(
                window, lambda p: p.width == 800 and game_on_screen(p), 10)
            larger = repainted or larger
            wells_before = game.count(WELL_BACKGROUND)
            wells_after = larger.count(WELL_BACKGROUND)
            bar, _ = larger.menu_bar()
            checks.expect(
                "a larger window shows the frame unscaled at its top-left, black beyond it",
                wells_before * 0.8 <= wells_after <= wells_before * 1.2
                and larger.only_black(FRAME_WIDTH, bar)
                and larger.only_black(0, bar + FRAME_HEIGHT),
                "well pixels %d, then %d" % (wells_before, wells_after),
            )
    session.stop(program)
    return title


def command_line(session, checks, exe):
    """Options answer in a message box (the program has no console) and end the program."""
    for option, code in (("--version", 0), ("--bogus", 2)):
        program, box = session.start_windows_program([exe, option], MAIN_TITLE)
        if checks.expect(option + " shows a box captioned VORLIX K/8", box is not None):
            picture = session.picture(box)
            # A message box of a few lines, far smaller than the game's 550 x 380 window.
            checks.expect(option + " shows a message box, not the game",
                          picture is not None and picture.width < 450 and picture.height < 250,
                          "%d x %d" % (picture.width, picture.height) if picture else "no picture")
            session.confirm(box, MAIN_TITLE)
        try:
            ended = program.wait(20)
        except subprocess.TimeoutExpired:
            ended = None
        checks.expect("%s ends with exit status %d" % (option, code), ended == code, repr(ended))
        session.stop(program)


def start_program(session, checks, exe, purpose, options=()):
    """Starts the Windows program; its process and main window once the title shows (or at once
    with options, which may lead past the title), else None."""
    program, window = session.start_windows_program([exe, *options], MAIN_TITLE)
    if not checks.expect("the main window appears " + purpose, window is not None):
        return program, None
    if not options:
        session.wait_for_picture(window, title_on_screen, 20)
    return program, window


def open_settings(session, checks, window, key, title, which):
    """Opens a settings dialog with its key on the title screen; the dialog's window or None."""
    session.press(window, key)
    dialog = session.find_window(title, 20)
    checks.expect("%s opens the %s dialog" % (key, which), dialog is not None)
    return dialog


def start_peer(session, arguments):
    """Starts the Linux headless copy; its process and the list its output lines go into."""
    peer = session.start(
        arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True
    )
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(peer.stdout), daemon=True)
    reader.start()
    return peer, lines


def play_level_choice(session, checks, role, program, window, peer, lines):
    """Both copies choose a level and play: the Windows copy's Space and the Linux copy's own
    choice start both games, in whichever order they come. Space is pressed until the Linux
    copy plays; on every other screen of the Windows copy it does nothing."""
    playing = lambda: PLAYING in [line.strip() for line in lines]
    # A Linux server shows level selection once it has taken the Windows client; from then on
    # the Windows copy's level message has a connection to go over.
    wait_until(lambda: LEVEL_SELECT in [line.strip() for line in lines], 15)
    deadline = time.monotonic() + 40
    while not playing() and time.monotonic() < deadline and peer.poll() is None:
        session.press(window, "space")
        time.sleep(0.5)
    checks.expect(
        "the Linux %s reaches its game" % role, playing(), "its output: %r" % lines[-10:]
    )
    _, ok = session.wait_for_picture(window, game_on_screen, 15)
    checks.expect("the Windows copy shows its game against the Linux %s" % role, ok)
    # Ending the Windows copy closes the connection; the Linux copy goes on alone and ends.
    session.stop(program)
    try:
        code = peer.wait(60)
    except subprocess.TimeoutExpired:
        code = None
    checks.expect("the Linux %s ends with status 0" % role, code == 0, "status %r" % code)


def windows_server(session, checks, exe, peer):
    port = free_port()
    program, window = start_program(session, checks, exe, "to serve")
    dialog = window and open_settings(session, checks, window, "F2", SERVER_DIALOG_TITLE, "server")
    if dialog is None:
        return
    # Tab twice reaches the port box past OK and Cancel and selects its "50000".
    session.press(dialog, "Tab", "Tab")
    session.type_text(dialog, str(port))
    checks.expect("OK closes the server dialog", session.confirm(dialog, SERVER_DIALOG_TITLE))
    checks.expect("the server listens on the port typed", wait_until(lambda: listening(port), 10))
    client, lines = start_peer(session, [peer, "client", "127.0.0.1", str(port), "1", PEER_SECONDS])
    play_level_choice(session, checks, "client", program, window, client, lines)


def windows_client(session, checks, exe, peer):
    port = free_port()
    program, window = start_program(session, checks, exe, "to connect")
    if window is None:
        return
    # The Linux copy starts once the Windows one is up, so its time runs from the dialog on.
    server, lines = start_peer(session, [peer, "server", str(port), "3", PEER_SECONDS])
    if not checks.expect("the Linux server listens", wait_until(lambda: listening(port), 10)):
        return
    dialog = open_settings(session, checks, window, "F3", CLIENT_DIALOG_TITLE, "client")
    if dialog is None:
        return
    # Tab twice reaches the host box past OK and Cancel, once more the port box; each is
    # selected whole as it is reached, so the typing replaces "localhost" and "50000".
    session.press(dialog, "Tab", "Tab")
    session.type_text(dialog, "127.0.0.1")
    session.press(dialog, "Tab")
    session.type_text(dialog, str(port))
    checks.expect("OK closes the client dialog", session.confirm(dialog, CLIENT_DIALOG_TITLE))
    play_level_choice(session, checks, "server", program, window, server, lines)


def windows_client_from_its_command_line(session, checks, exe, peer, host="127.0.0.1"):
    """--connect HOST:PORT connects as F3 with those answers would, and shows no dialog; an IPv6
    address is written in brackets."""
    port = free_port()
    server, lines = start_peer(session, [peer, "server", str(port), "3", PEER_SECONDS])
    if not checks.expect("the Linux server listens", wait_until(lambda: listening(port), 10)):
        return
    target = ("[%s]:%d" if ":" in host else "%s:%d") % (host, port)
    program, window = start_program(session, checks, exe, "with --connect " + target,
                                    ["--connect", target])
    if window is None:
        return
    checks.expect("--connect shows no client dialog",
                  session.find_window(CLIENT_DIALOG_TITLE, 2) is None)
    play_level_choice(session, checks, "server", program, window, server, lines)


def shows_log(picture, lines):
    """Whether the event log, in the frame under the menu bar, shows exactly these lines."""
    bar, _ = picture.menu_bar()
    return frame_text.shows_log(lambda x, y: picture.pixel(x, bar + y), lines, picture.width)


def window_position(session, window):
    shown = session.run(["xdotool", "getwindowgeometry", "--shell", window], 10,
                        capture_output=True, text=True).stdout
    values = dict(line.partition("=")[::2] for line in shown.split())
    return values.get("X", "0"), values.get("Y", "0")


class ComingBack:
    """The main window moved down until its rows from 200 on are beyond the bottom edge of the
    screen, the log still in view, and a key that comes with the window's way back.

    Under Wine an exposed part of a window is put back from the window's own image, and the
    program paints only a part that comes back onto the screen; on Windows a box closing over the
    window asks for such a paint. The program is held stopped while the key and the move are sent,
    so that it takes the key first and paints that part in the nested loop of the box the key
    opens, before its next tick, as a paint comes before a timer."""

    def __init__(self, session, program, window):
        self.session, self.program, self.window = session, program, window
        self.position = window_position(session, window)
        height = session.run(["xdotool", "getdisplaygeometry"], 10, capture_output=True,
                             text=True).stdout.split()[1]
        session.run(["xdotool", "windowmove", "--sync", window, self.position[0],
                     str(int(height) - 200)], 10, check=False)

    def press(self, key):
        """Presses key on the window that has the focus as the main window comes back."""
        self.program.send_signal(signal.SIGSTOP)
        try:
            self.session.keys(None, "key", key, "windowmove", self.window, *self.position)
        finally:
            self.program.send_signal(signal.SIGCONT)


def log_under_boxes(session, checks, exe):
    """The log line that a dialog or box opens on shows while it is open and after it closes."""
    def from_menu(downs, title):
        def opening(coming_back, items, middle):
            session.click(coming_back.window, items[0], middle)
            time.sleep(1)
            session.keys(None, "key", "--delay", "80", *["Down"] * downs)
            coming_back.press("Return")
            return title
        return opening

    def server_on_a_port_in_use(coming_back, items, middle):
        session.press(coming_back.window, "F2")
        dialog = session.find_window(SERVER_DIALOG_TITLE, 20)
        if dialog is not None:
            session.press(dialog, "Tab", "Tab")
            session.type_text(dialog, str(taken.getsockname()[1]))
            coming_back.press("Return")
        return MESSAGE_BOX_TITLE

    taken = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    taken.bind(("127.0.0.1", 0))
    taken.listen(1)
    cases = [
        # 開始's items: 単独, 接続待ち, 接続終了, 他へ接続, 他から切断, 終了.
        ("menu 接続待ち", from_menu(2, SERVER_DIALOG_TITLE), ["server waiting..."]),
        ("menu 他へ接続", from_menu(4, CLIENT_DIALOG_TITLE), ["接続中..."]),
        ("F2 with the port in use", server_on_a_port_in_use,
         ["server waiting...", "start tcp server", "socket OK"]),
    ]
    try:
        for name, opening, lines in cases:
            program, window = start_program(session, checks, exe, "for the log under " + name)
            if window is None:
                continue
            picture = session.picture(window)
            items, middle = picture.menu_items() if picture is not None else ([], 0)
            # The game's start menu and about, and the settings, replays and practice menus beside
            # them.
            if not checks.expect("the menu bar holds five items", len(items) == 5):
                session.stop(program)
                continue
            title = opening(ComingBack(session, program, window), items, middle)
            box = session.find_window(title, 20)
            if checks.expect(name + " opens its box", box is not None):
                _, ok = session.wait_for_picture(window, lambda p: shows_log(p, lines), 15)
                checks.expect("%s: the log %r shows under the box" % (name, lines), ok)
                # Esc cancels a settings dialog and closes the ERROR box alike.
                session.press(box, "Escape")
                if checks.expect(name + ": Esc closes the box", session.gone(title, 10)):
                    _, ok = session.wait_for_picture(window, lambda p: shows_log(p, lines), 15)
                    checks.expect("%s: the log %r shows after the box closed" % (name, lines), ok)
            session.stop(program)
    finally:
        taken.close()


def result_on_screen(picture):
    """The result banner the frame shows at the end of a versus game, glyph by glyph at its
    place, or None."""
    bar, _ = picture.menu_bar()
    for left, text in ((336, "ＹＯＵ　ＷＩＮ"), (326, "ＹＯＵ　ＬＯＳＥ")):
        x = left
        shown = True
        for width, rows in frame_text.text_cells(text):
            for y in range(1, 17):
                for dx in range(width):
                    if rows[y - 1] & (1 << (width - 1 - dx)) and \
                            picture.pixel(x + dx, bar + 170 + y) != WHITE:
                        shown = False
            x += width
        if shown:
            return text
    return None


def play_the_computer(session, checks, how, program, window):
    """From level selection, Space until the game against the computer starts, then the game
    goes on, the computer at its keys, until one of the two wells tops out."""
    deadline = time.monotonic() + 40
    playing = False
    while not playing and time.monotonic() < deadline and program.poll() is None:
        session.press(window, "space")
        _, playing = session.wait_for_picture(window, game_on_screen, 1)
    checks.expect(how + ": the game against the computer starts", playing)
    if playing:
        picture, ended = session.wait_for_picture(window, lambda p: result_on_screen(p), 180)
        checks.expect(how + ": the game against the computer plays to its end", ended,
                      "no result banner within 180 s")
    session.stop(program)


def practice(session, checks, exe):
    """--practice 3 and the practice menu's items play the computer inside the program."""
    program, window = start_program(session, checks, exe, "with --practice 3",
                                    ["--practice", "3"])
    if window is not None:
        checks.expect("--practice shows no box", session.find_window(MESSAGE_BOX_TITLE, 3) is None)
        play_the_computer(session, checks, "--practice 3", program, window)
    program, window = start_program(session, checks, exe, "for the practice menu")
    if window is None:
        return
    picture = session.picture(window)
    items, middle = picture.menu_items() if picture is not None else ([], 0)
    if not checks.expect("the practice menu is the fifth on the bar", len(items) == 5):
        session.stop(program)
        return
    # Its items: 強さ 1 to 強さ 5; the first Down selects 強さ 1.
    session.click(window, items[4], middle)
    time.sleep(1)
    session.keys(None, "key", "--delay", "80", "Down", "Return")
    play_the_computer(session, checks, "the practice menu's 強さ 1", program, window)


def frame_below_menu(window_picture):
    bar, _ = window_picture.menu_bar()
    return window_picture.data[bar * window_picture.width * 3 :]


def menu_keys_and_dialogs(session, checks, exe):
    program, window = start_program(session, checks, exe, "for the menu and dialogs")
    if window is None:
        return
    before = session.picture(window)
    # F1 pressed and released with Alt held: system keys never reach the game, so the title
    # stays. The keys go one by one, since xdotool's alt+F1 lets go of Alt before F1.
    session.keys(window, "keydown", "Alt_L", "keydown", "F1", "keyup", "F1", "keyup", "Alt_L")
    time.sleep(1.5)
    after = session.picture(window)
    checks.expect(
        "F1 with Alt held does nothing in the game",
        before is not None and after is not None and frame_below_menu(before) == frame_below_menu(after),
    )
    items, middle = before.menu_items() if before is not None else ([], 0)
    if not checks.expect("the menu bar holds five items", len(items) == 5, "items at %r" % items):
        return
    session.click(window, items[1], middle)
    about = session.find_window(ABOUT_BOX_TITLE, 15)
    checks.expect("the menu's about opens the About box", about is not None)
    if about is not None:
        # The game's own: Esc leaves the box open, only OK or Enter closes it.
        session.press(about, "Escape")
        time.sleep(1.5)
        checks.expect("Esc leaves the About box open", session.find_window(ABOUT_BOX_TITLE, 1))
        session.press(about, "Return")
        checks.expect("Enter closes the About box", session.gone(ABOUT_BOX_TITLE, 10))
    dialog = open_settings(session, checks, window, "F3", CLIENT_DIALOG_TITLE, "client")
    if dialog is not None:
        # Past OK, Cancel and the host box ("localhost") to the port box; nothing listens there.
        session.press(dialog, "Tab", "Tab", "Tab")
        session.type_text(dialog, str(free_port()))
        session.confirm(dialog, CLIENT_DIALOG_TITLE)
        box = session.find_window(MESSAGE_BOX_TITLE, 20)
        checks.expect("a refused connection shows an ERROR message box", box is not None)
        if box is not None:
            checks.expect("OK closes the message box", session.confirm(box, MESSAGE_BOX_TITLE))
    # The start menu's last item ends the program, whose exit status is that of its quit message.
    session.click(window, items[0], middle)
    time.sleep(1)
    session.keys(None, "key", "--delay", "80", "Up", "Return")
    try:
        code = program.wait(20)
    except subprocess.TimeoutExpired:
        code = None
    checks.expect("the menu's exit ends the program with status 0", code == 0, "status %r" % code)


def same_frame(first, picture):
    """Whether the frames under the menu bars of two pictures are the same in the rows both show
    (a menu bar in another font can be of another height)."""
    if first is None or picture is None or first.width != picture.width:
        return False
    one, other = frame_below_menu(first), frame_below_menu(picture)
    rows = min(len(one), len(other)) // (3 * first.width)
    return rows > 100 and one[: rows * 3 * first.width] == other[: rows * 3 * first.width]


def run_checks(checks, exe, peer, texts_exe):
    """Every check in turn, under the Japanese locale and then under each other one; SKIPPED
    when Wine cannot run here, else None."""
    missing = [tool for tool in ("Xvfb", "xdotool", "import") if shutil.which(tool) is None]
    if not checks.expect("the display tools are installed", not missing, " ".join(missing)):
        return None
    built = os.path.exists(exe)
    if not checks.expect("the Windows program is built", built, exe + "; run scripts/build-windows"):
        return None
    japanese_title = None
    for locale in [JAPANESE] + [name for name in OTHER_LOCALES if has_locale(name)]:
        checks.under = "" if locale == JAPANESE else " (LC_ALL=%s)" % locale
        print("# under LC_ALL=%s" % locale, flush=True)
        session = Session(locale)
        try:
            session.prepare_locale()
            session.start_display()
            booted, output = session.start_wine()
            if not booted:
                print("SKIP: Wine cannot run here: " + output)
                return SKIPPED
            front_end_texts(session, checks, texts_exe)
            title = single_game(session, checks, exe)
            menu_keys_and_dialogs(session, checks, exe)
            command_line(session, checks, exe)
            if locale != JAPANESE:
                checks.expect("the title's frame is the one shown under " + JAPANESE,
                              same_frame(japanese_title, title))
                continue
            japanese_title = title
            log_under_boxes(session, checks, exe)
            practice(session, checks, exe)
            if checks.expect("the Linux copy is there to play", os.path.exists(peer), repr(peer)):
                windows_server(session, checks, exe, peer)
                windows_client(session, checks, exe, peer)
                windows_client_from_its_command_line(session, checks, exe, peer)
                if has_ipv6_loopback():
                    windows_client_from_its_command_line(session, checks, exe, peer, "::1")
                else:
                    print("skipped: a connect over ::1 (this machine has no IPv6 loopback address)")
        finally:
            session.close()
    return None


def main():
    if len(sys.argv) < 4:
        print("usage: wine_smoke.py VORLIX_EXE VORLIX_PEER FRONT_END_TEXTS_EXE", file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    peer = os.path.abspath(sys.argv[2]) if sys.argv[2] else ""
    texts_exe = os.path.abspath(sys.argv[3])
    if shutil.which("wine") is None or shutil.which("wineboot") is None:
        print("SKIP: Wine is not installed, so the Windows program cannot run here")
        return SKIPPED
    checks = Checks()
    try:
        if run_checks(checks, exe, peer, texts_exe) == SKIPPED:
            return SKIPPED
    except (OSError, subprocess.SubprocessError, RuntimeError, ValueError) as error:
        checks.expect("the checks run to their end", False, repr(error))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
