#!/usr/bin/env python3
# Checks the Windows download, vorlix-windows.zip: its three files in the folder "vorlix", the
# program stripped of its symbols and debug information, the README for Windows players with
# the keys, versus play and the firewall, and the licences with the font's, as Windows text.
#
# Usage: check_download.py ZIP   (exits 77, skipped, when scripts/build-windows has not made it)

import os
import struct
import sys
import unittest
import zipfile

ZIP = None


def sections(exe):
    """The PE file's section names and its COFF symbol table's offset."""
    header = struct.unpack_from("<I", exe, 0x3C)[0]
    assert exe[header:header + 4] == b"PE\0\0"
    count, = struct.unpack_from("<H", exe, header + 6)
    symbols, = struct.unpack_from("<I", exe, header + 12)
    optional, = struct.unpack_from("<H", exe, header + 20)
    first = header + 24 + optional
    names = [exe[first + 40 * i:first + 40 * i + 8].rstrip(b"\0").decode() for i in range(count)]
    return names, symbols


class DownloadTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with zipfile.ZipFile(ZIP) as archive:
            cls.files = {info.filename: archive.read(info) for info in archive.infolist()}

    def test_it_holds_the_program_its_readme_and_the_licences(self):
        self.assertEqual(sorted(self.files),
                         ["vorlix/LICENSES.txt", "vorlix/README.txt", "vorlix/vorlix.exe"])

    def test_the_program_is_stripped(self):
        exe = self.files["vorlix/vorlix.exe"]
        self.assertEqual(exe[:2], b"MZ")
        names, symbols = sections(exe)
        self.assertIn(".rsrc", names)
        self.assertEqual([n for n in names if n.startswith((".debug", "/"))], [])
        self.assertEqual(symbols, 0)

    def test_the_texts_have_windows_line_ends(self):
        for name in ("vorlix/README.txt", "vorlix/LICENSES.txt"):
            with self.subTest(name=name):
                text = self.files[name]
                self.assertGreater(text.count(b"\r\n"), 10)
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))

    def test_the_readme_tells_keys_versus_play_and_the_firewall(self):
        readme = self.files["vorlix/README.txt"].decode("utf-8")
        for words in ("F1", "F2", "F3", "Left, Right", "Enter", "50000", "IPv4", "ポート番号",
                      "接続先", "Firewall", "Allow an app through firewall", "終了"):
            with self.subTest(words=words):
                self.assertIn(words, readme)

    def test_the_licences_include_the_fonts(self):
        licences = self.files["vorlix/LICENSES.txt"].decode("utf-8")
        self.assertIn("Shinonome", licences)
        self.assertIn("License: Public-Domain\r\n", licences)


if __name__ == "__main__":
    ZIP = sys.argv.pop(1)
    if not os.path.exists(ZIP):
        print("SKIPPED: %s is missing; scripts/build-windows makes it" % ZIP)
        sys.exit(77)
    unittest.main(verbosity=2)
