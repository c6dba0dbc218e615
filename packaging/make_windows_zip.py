#!/usr/bin/env python3
# Packs the Windows download, vorlix-windows.zip: the stripped vorlix.exe, the README for Windows
# players and the licences, in a folder "vorlix", the texts as Windows text files.
#
# Usage: make_windows_zip.py STRIPPED_EXE README_TXT OUTPUT_ZIP
#   README_TXT: the README with the version, as the build writes it
#
# LICENSES.txt is written here for players from the sources' own licence texts: the game's MIT
# licence word for word from LICENSE, and the font authors' statement from view/font-LICENSE.

import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = os.path.dirname(HERE)

# Older Notepads run lines that end in a lone LF together and may read UTF-8 without a
# byte-order mark as the ANSI code page, so both texts carry the mark and CRLF line ends.
BYTE_ORDER_MARK = "\ufeff"

LICENSES_HEAD = """\
VORLIX K/8 for Windows: the licences
====================================

This folder holds two works under two licences:

- VORLIX K/8, the game (vorlix.exe and these texts), under the MIT licence;
- the glyphs of the Shinonome bitmap font, which vorlix.exe holds and draws its texts with,
  in the public domain.


The game: the MIT licence
-------------------------
In plain words: you may use the game, copy it, change it, and give away or sell copies, alone
or as part of something else, as long as the copyright line and the licence below go with every
copy or substantial part of it. The game comes with no warranty, and its developers are not
liable for what it does. The licence itself, which is what binds:

"""

FONT_HEAD = """

The text font: public domain
----------------------------
In plain words: the letters and Japanese characters the game draws in its window come from the
Shinonome 16-dot bitmap fonts (shnm8x16a, shnm8x16r and shnmk16) by Yasuyuki Furukawa and the
/efont/ Project, 2001-2004. Their authors placed them in the public domain: anyone may change
them, convert them, build them into other works and give them away, without conditions, and
they come with no warranty. As Japanese law does not let authors give up their copyright, the
authors declare instead that they will not exercise it. Their statement, in Japanese, with an
English rendering:

"""


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read().lstrip(BYTE_ORDER_MARK).replace("\r\n", "\n")


def windows_text(text):
    return (BYTE_ORDER_MARK + text.replace("\n", "\r\n")).encode("utf-8")


def font_statement(font_licence):
    """The authors' own statement: what follows the "License:" line of view/font-LICENSE."""
    lines = font_licence.split("\n")
    start = [i for i, line in enumerate(lines) if line.startswith("License: ")]
    if len(start) != 1:
        sys.exit("make_windows_zip.py: view/font-LICENSE has no one \"License:\" line")
    return "\n".join(lines[start[0] + 1:]).strip("\n") + "\n"


def licences_text():
    return (LICENSES_HEAD + read_text(os.path.join(SOURCES, "LICENSE")).strip("\n") + "\n"
            + FONT_HEAD + font_statement(read_text(os.path.join(SOURCES, "view", "font-LICENSE"))))


def main():
    exe, readme, output = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(exe, "rb") as f:
        program = f.read()
    members = [
        ("vorlix/vorlix.exe", program),
        ("vorlix/README.txt", windows_text(read_text(readme))),
        ("vorlix/LICENSES.txt", windows_text(licences_text())),
    ]
    partial = output + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, data in members:
            # A fixed date: the same files give the same archive.
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
