#!/usr/bin/env python3
"""The manual pages as man shows them: no warning from man or groff on an ASCII terminal (the C
locale) or a UTF-8 one (C.UTF-8), the menu's and the dialogs' Japanese words in their glyphs where
the terminal has them and romanised where it has not, and every option of each program's --help
described on its page.

Usage: manual_pages_test.py PAGE PROGRAM [PAGE PROGRAM]...
"""

import os
import re
import subprocess
import sys
import unittest

PAGES = {}  # the page's name -> (its file, its program)
LOCALES = ("C", "C.UTF-8")

# The Japanese words where vorlix(6) names them, as a UTF-8 terminal and an ASCII one show them.
JAPANESE_WORDS = [
    ("The menu “開始” offers the same choices: “単独” single play, “接続待ち” and “接続終了” start "
     "and stop waiting, “他へ接続” and “他から切断” connect and disconnect, and “終了” exit.",
     'The menu "Kaishi" offers the same choices: "Tandoku" single play, "Setsuzoku machi" and '
     '"Setsuzoku shuryo" start and stop waiting, "Hoka e setsuzoku" and "Hoka kara setsudan" '
     'connect and disconnect, and "Shuryo" exit.'),
    ("press F2 (or choose 開始 → 接続待ち). Its dialog asks for the port, “ポート番号” (port "
     "number),",
     'press F2 (or choose Kaishi -> Setsuzoku machi). Its dialog asks for the port, '
     '"Poto bango" (port number),'),
    ("press F3 (or choose 開始 → 他へ接続). Type the server machine's address or name into "
     "“接続先” (host),",
     "press F3 (or choose Kaishi -> Hoka e setsuzoku). Type the server machine's address or "
     'name into "Setsuzokusaki" (host),'),
    ("and the server's port into “ポート番号”.", "and the server's port into \"Poto bango\"."),
    ("the menu “コンピュータと対戦” does the same at the strength chosen in it (“強さ 1” to "
     "“強さ 5”).",
     'the menu "Konpyuta to taisen" does the same at the strength chosen in it ("Tsuyosa 1" to '
     '"Tsuyosa 5").'),
    ("Leave the game with 開始 → 終了, or by closing its window.",
     "Leave the game with Kaishi -> Shuryo, or by closing its window."),
]


def man(page, locale):
    """What man prints for the page in the locale: (status, standard output, standard error)."""
    env = dict(os.environ, LANG=locale, LC_ALL=locale, MANPAGER="cat", PAGER="cat",
               MANWIDTH="80")
    env.pop("MANOPT", None)
    done = subprocess.run(["man", "--warnings", "-l", page], env=env, capture_output=True,
                          timeout=60)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")


def paragraphs(page, locale):
    """The page as man shows it in the locale, on lines wide enough that no paragraph breaks or is
    hyphenated, each paragraph's spaces made single."""
    env = dict(os.environ, LANG=locale, LC_ALL=locale, MANPAGER="cat", PAGER="cat",
               MANWIDTH="1000", MANROFFOPT="-rHY=0")
    env.pop("MANOPT", None)
    shown = subprocess.run(["man", "-l", page], env=env, capture_output=True, check=True,
                           timeout=60).stdout.decode("utf-8")
    return [" ".join(line.split()) for line in shown.splitlines() if line.strip()]


def described_options(page):
    """The options the page's OPTIONS section gives an entry of its own, in order."""
    with open(page, encoding="utf-8") as f:
        source = f.read()
    section = source.split("\n.SH OPTIONS\n")[1].split("\n.SH ")[0]
    return re.findall(r"^\.TP\n\.BI? \\-\\-([\w-]+)", section, re.MULTILINE)


def help_options(program):
    """The options the program's --help names, in order of their first mention."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([program, "--help"], env=env, capture_output=True, text=True,
                          timeout=20, check=True)
    found = []
    for name in re.findall(r"(?<![\w-])--([a-z][\w-]*)", done.stdout):
        if name not in found:
            found.append(name)
    return found


class ManualPagesTest(unittest.TestCase):
    def test_man_shows_each_page_without_a_warning_in_each_locale(self):
        for name, (page, _) in PAGES.items():
            for locale in LOCALES:
                with self.subTest(page=name, locale=locale):
                    status, out, err = man(page, locale)
                    self.assertEqual((status, err), (0, ""))
                    self.assertIn(name.upper(), out.splitlines()[0])

    def test_an_ascii_terminal_is_shown_ascii_only(self):
        for name, (page, _) in PAGES.items():
            with self.subTest(page=name):
                _, out, _ = man(page, "C")
                self.assertEqual([c for c in out if ord(c) > 127], [])

    def test_japanese_words_are_shown_in_glyphs_or_romanised_in_their_place(self):
        shown = {locale: paragraphs(PAGES["vorlix"][0], locale) for locale in LOCALES}
        for glyphs, romanised in JAPANESE_WORDS:
            for locale, words in (("C.UTF-8", glyphs), ("C", romanised)):
                with self.subTest(locale=locale, words=words):
                    self.assertTrue(any(words in paragraph for paragraph in shown[locale]),
                                    "\n".join(shown[locale]))

    def test_each_page_describes_every_option_of_its_programs_help(self):
        for name, (page, program) in PAGES.items():
            with self.subTest(page=name):
                self.assertEqual(sorted(described_options(page)), sorted(help_options(program)))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    del sys.argv[1:]
    for at in range(0, len(arguments), 2):
        page = arguments[at]
        PAGES[os.path.basename(page).rsplit(".", 1)[0]] = (page, arguments[at + 1])
    unittest.main(verbosity=2)
