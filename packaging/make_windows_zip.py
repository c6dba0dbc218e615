#!/usr/bin/env python3
# Packs the Windows download, vorlix-windows.zip: the stripped vorlix.exe, the README for Windows
# players and the licences, in a folder "vorlix", the texts with Windows line ends.
#
# Usage: make_windows_zip.py STRIPPED_EXE README_TXT OUTPUT_ZIP
#   README_TXT: the README with the version, as the build writes it

import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def windows_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read().replace("\n", "\r\n").encode("utf-8")


def main():
    exe, readme, output = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(exe, "rb") as f:
        program = f.read()
    members = [
        ("vorlix/vorlix.exe", program),
        ("vorlix/README.txt", windows_text(readme)),
        ("vorlix/LICENSES.txt", windows_text(os.path.join(HERE, "copyright"))),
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
