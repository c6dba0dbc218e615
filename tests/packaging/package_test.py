"""The Debian package unpacked into a temporary root: every file in its place, the program's
options, and its program started under Xvfb showing the title screen.

Run as: dbus-run-session -- python3 package_test.py PACKAGE.deb
"""

import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "gtk"))
import desktop_test  # noqa: E402  the display, the program's window and its screenshots

PACKAGE = None
ROOT = None  # where the package is unpacked
PROGRAM = "usr/games/vorlix"
OPPONENT = "usr/games/vorlix-cpu"
ICON_SIZES = [16, 32, 48, 64, 128, 256]
# The game's AppStream id, which names its metadata, its desktop entry and its icons.
APP_ID = "org.vorlix_k8.vorlix"
METAINFO = "usr/share/metainfo/%s.metainfo.xml" % APP_ID
DESKTOP_ENTRY = "usr/share/applications/%s.desktop" % APP_ID


def committed_icon(size):
    name = "vorlix.png" if size == 32 else os.path.join("icons", "vorlix-%d.png" % size)
    return os.path.join(SOURCE, "resources", name)


def icon(size):
    return "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID)


def installed(path):
    return os.path.join(ROOT, path)


def read(path, opener=open):
    with opener(installed(path), "rb") as f:
        return f.read()


class ContentsTest(unittest.TestCase):
    def test_every_file_is_in_its_place(self):
        files = [PROGRAM, OPPONENT, DESKTOP_ENTRY, METAINFO, "usr/share/man/man6/vorlix.6.gz",
                 "usr/share/man/man6/vorlix-cpu.6.gz", "usr/share/doc/vorlix/copyright",
                 "usr/share/doc/vorlix/changelog.gz"]
        files += [icon(size) for size in ICON_SIZES]
        for path in files:
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(installed(path)))
        for program in (PROGRAM, OPPONENT):
            with self.subTest(program=program):
                self.assertTrue(os.access(installed(program), os.X_OK))

    def test_each_icon_size_is_its_own_drawing(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                data = read(icon(size))
                self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack_from(">II", data, 16), (size, size))
                with open(committed_icon(size), "rb") as committed:
                    self.assertEqual(data, committed.read())

    def test_metadata_launches_the_installed_desktop_entry(self):
        component = ElementTree.fromstring(read(METAINFO))
        self.assertEqual(component.findtext("id"), APP_ID)
        launchable = component.find("launchable")
        self.assertEqual(launchable.get("type"), "desktop-id")
        self.assertEqual("usr/share/applications/" + launchable.text, DESKTOP_ENTRY)
        entry = read(DESKTOP_ENTRY).decode()
        self.assertIn("\nIcon=%s\n" % APP_ID, entry)
        self.assertEqual(component.findtext("project_license"), "MIT")
        self.assertEqual([b.text for b in component.iter("binary")], ["vorlix", "vorlix-cpu"])
        for part in ("summary", "description", "keywords", "content_rating"):
            with self.subTest(part=part):
                self.assertIsNotNone(component.find(part))

    def test_manual_page_tells_keys_options_versus_play_and_files(self):
        page = read("usr/share/man/man6/vorlix.6.gz", gzip.open).decode()
        sections = re.findall(r"^\.SH (.*)$", page, re.MULTILINE)
        for section in ("OPTIONS", "KEYS", "REPLAYS", "VERSUS PLAY", "FILES"):
            with self.subTest(section=section):
                self.assertIn(section, sections)
        described = page.split(".SH OPTIONS\n")[1].split("\n.SH ")[0]
        options = re.findall(r"^\.BI? \\-\\-([\w-]+)", described, re.MULTILINE)
        self.assertEqual(options, ["help", "version", "practice", "serve", "connect", "replay",
                                   "no-router"])
        for words in ("50000", "IPv4", "ポート番号", "接続先", "終了"):
            with self.subTest(words=words):
                self.assertIn(words, page)

    def test_licences_include_the_fonts(self):
        copyright = read("usr/share/doc/vorlix/copyright").decode()
        self.assertRegex(copyright, r"Files: view/font_table.cpp view/font-LICENSE\n.*Furukawa.*\n"
                                    r".*\nLicense: Public-Domain\n")
        self.assertIn("xfonts-shinonome", copyright)

    def test_the_games_own_files_are_under_the_mit_licence_of_its_sources(self):
        copyright = read("usr/share/doc/vorlix/copyright").decode()
        self.assertRegex(copyright, r"\nFiles: \*\nCopyright: 2026 The VORLIX K/8 developers\n"
                                    r"License: Expat\n")
        # The licence's text, its paragraphs as the machine-readable format writes them.
        stanza = re.search(r"\nLicense: Expat\n((?: .*\n)+)", copyright).group(1)
        text = "\n".join("" if line == " ." else line[1:] for line in stanza.splitlines())
        with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        title, notice, permission = licence.split("\n\n", 2)
        self.assertEqual((title, notice),
                         ("MIT License", "Copyright (c) 2026 The VORLIX K/8 developers"))
        self.assertEqual(text, permission.rstrip("\n"))

    def test_dependencies_are_the_packages_of_the_linked_libraries(self):
        depends = subprocess.run(["dpkg-deb", "-f", PACKAGE, "Depends"], check=True,
                                 capture_output=True, text=True).stdout
        names = {item.split()[0] for item in depends.split(",")}
        # The program links GTK, GLib and the C and C++ runtimes itself.
        self.assertLessEqual({"libc6", "libstdc++6", "libgtk-3-0", "libglib2.0-0"}, names)
        # Each with the lowest version its symbols need, as dpkg-shlibdeps writes them.
        self.assertRegex(depends, r"libgtk-3-0 \(>= [0-9.]+\)")
        # GTK draws the menu's and the dialogs' Japanese texts with the system's fonts.
        self.assertIn("fonts-ipafont-gothic | fonts-japanese-gothic",
                      [item.strip() for item in depends.split(",")])

    def test_options_print_and_exit(self):
        cases = [
            (["--version"], 0, "VORLIX K/8 0.10\n", ""),
            (["--help"], 0, "Usage: vorlix [OPTION]\n", ""),
            (["--bogus"], 2, "", "vorlix: unknown option '--bogus'\n"),
        ]
        # Without a display: the options never need one.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for arguments, code, out, err in cases:
            with self.subTest(arguments=arguments):
                done = subprocess.run([installed(PROGRAM)] + arguments, env=env,
                                      capture_output=True, text=True, timeout=20)
                self.assertEqual(done.returncode, code)
                self.assertEqual(done.stdout[:len(out)] if out else done.stdout, out)
                self.assertEqual(done.stderr[:len(err)] if err else done.stderr, err)


def title_glyphs(text):
    """The half-width glyphs of text from the font table: a list of 16 rows of 8 bits each."""
    with open(os.path.join(SOURCE, "view", "font_table.cpp"), encoding="utf-8") as f:
        table = f.read()
    index_part = re.search(r"halfWidthIndex\[256\] = \{(.*?)\};", table, re.DOTALL).group(1)
    index = [int(n) for n in re.findall(r"-?\d+", index_part)]
    glyph_part = re.search(r"halfWidthGlyphs\[\]\[GlyphRows\] = \{(.*?)\n\};", table,
                           re.DOTALL).group(1)
    glyphs = [[int(n, 16) for n in re.findall(r"0x[0-9A-Fa-f]+", rows)]
              for rows in re.findall(r"\{([^{}]*)\}", glyph_part)]
    return [glyphs[index[ord(c)]] for c in text]


class TitleTest(desktop_test.DesktopCase):
    def test_the_installed_program_shows_the_title(self):
        program = self.launch()
        frame = program.frame()
        # "VORLIX K/8" at (100, 100) in white on black, each glyph one pixel below the line's top.
        left, top = 100, 100
        wrong = []
        for number, rows in enumerate(title_glyphs("VORLIX K/8")):
            for y in range(18):
                bits = rows[y - 1] if 1 <= y <= 16 else 0
                for x in range(8):
                    lit = bits & (0x80 >> x)
                    wanted = desktop_test.WHITE if lit else desktop_test.BLACK
                    at = (left + 8 * number + x, top + y)
                    if frame.pixel(*at) != wanted:
                        wrong.append(at)
        self.assertEqual(wrong, [])


if __name__ == "__main__":
    PACKAGE = os.path.abspath(sys.argv.pop(1))
    scratch = tempfile.mkdtemp(prefix="vorlix-package-")
    try:
        ROOT = os.path.join(scratch, "root")
        subprocess.run(["dpkg-deb", "-x", PACKAGE, ROOT], check=True)
        desktop_test.PROGRAM = installed(PROGRAM)
        desktop_test.start_display()
        try:
            unittest.main(verbosity=2)
        finally:
            desktop_test.XVFB.terminate()
            desktop_test.XVFB.wait(timeout=desktop_test.STEP_TIMEOUT)
    finally:
        shutil.rmtree(scratch)
