#!/usr/bin/env python3
# Checks the Windows program's compiled resources: the menu, the About box and the two settings
# dialogs with their Japanese texts, ids, styles, positions and sizes, the language, and the icon.
#
# The script compiles resources/vorlix.rc with windres, has windres write the compiled resources
# back out as a script (every text as UTF-16 code points), and compares them with the tables below.
#
# Usage: check_resources.py WINDRES RC_FILE

import re
import struct
import subprocess
import sys
import tempfile
import os

# Dialog styles: WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT.
DIALOG_STYLE = 0x80000000 | 0x00C00000 | 0x00080000 | 0x80 | 0x40
WS_BORDER = 0x00800000
WS_TABSTOP = 0x00010000
ES_AUTOHSCROLL = 0x80
BS_DEFPUSHBUTTON = 0x1
DIALOG_FONT = (9, "ＭＳ Ｐゴシック")
NO_ID = 0xFFFF  # a label's id, -1 in 16 bits

MENU = [
    ("POPUP", "開始", None),
    ("MENUITEM", "単独", 40001),
    ("SEPARATOR", None, None),
    ("MENUITEM", "接続待ち", 40002),
    ("MENUITEM", "接続終了", 40003),
    ("SEPARATOR", None, None),
    ("MENUITEM", "他へ接続", 40004),
    ("MENUITEM", "他から切断", 40005),
    ("SEPARATOR", None, None),
    ("MENUITEM", "終了", 40007),
    ("END", None, None),
    ("MENUITEM", "about", 40006),
]

# Each dialog: (x, y, width, height), caption, and its controls in tab order as
# (kind, text, id, x, y, width, height); an edit box's text is left out (it is filled at run time).
DIALOGS = {
    103: (
        (0, 0, 123, 51),
        "VORLIX K/8 について",
        [
            ("DEFPUSHBUTTON", "OK", 1, 66, 7, 50, 14),
            ("LTEXT", "VORLIX K/8", NO_ID, 7, 7, 45, 8),
            ("LTEXT", "Version 0.10", NO_ID, 17, 20, 41, 10),
        ],
    ),
    104: (
        (0, 0, 187, 59),
        "クライアント設定",
        [
            ("DEFPUSHBUTTON", "OK", 1, 130, 7, 50, 14),
            ("PUSHBUTTON", "ｷｬﾝｾﾙ", 2, 130, 27, 50, 14),
            ("EDITTEXT", None, 1000, 56, 7, 69, 13),
            ("EDITTEXT", None, 1001, 56, 27, 69, 13),
            ("LTEXT", "接続先", NO_ID, 7, 7, 34, 9),
            ("LTEXT", "ポート番号", NO_ID, 7, 29, 39, 10),
        ],
    ),
    105: (
        (0, 0, 187, 45),
        "サーバ設定",
        [
            ("DEFPUSHBUTTON", "OK", 1, 130, 7, 50, 14),
            ("PUSHBUTTON", "ｷｬﾝｾﾙ", 2, 130, 24, 50, 14),
            ("LTEXT", "ポート番号", NO_ID, 7, 7, 45, 10),
            ("EDITTEXT", None, 1001, 61, 7, 62, 12),
        ],
    ),
}

STRING = r'(L?"(?:[^"\\]|\\.)*")'


def text_of(literal):
    """The text of a windres string literal: "abc" or L"\\x958b\\x59cb"."""
    body = literal[2:-1] if literal.startswith("L") else literal[1:-1]
    return re.sub(r"\\x([0-9a-fA-F]{1,4})", lambda m: chr(int(m.group(1), 16)), body)


def numbers(text):
    return [int(n, 0) for n in re.findall(r"-?0x[0-9a-fA-F]+|-?\d+", text)]


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, name, actual, expected):
        if actual == expected:
            self.passed += 1
            print("ok - " + name)
        else:
            self.failed += 1
            print("FAIL - %s: got %r, expected %r" % (name, actual, expected))


def resources_of(script):
    """The decompiled script split into resources: {name: (kind, header line, body lines)}."""
    found = {}
    languages = []
    lines = script.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        if line.startswith("LANGUAGE"):
            languages.append(tuple(numbers(line)))
        m = re.match(r"^(\d+) (MENU|DIALOG|14)\b(.*)$", line)
        if m:
            header = m.group(3)
            body = []
            i += 1
            depth = 0
            while i < len(lines):
                item = lines[i].strip()
                body.append(item)
                if item == "BEGIN":
                    depth += 1
                elif item == "END":
                    depth -= 1
                    if depth == 0:
                        break
                i += 1
            found[int(m.group(1))] = (m.group(2), header, body)
        i += 1
    return found, languages


def check_menu(checks, resource):
    items = []
    for line in resource[2]:
        if line == "MENUITEM SEPARATOR":
            items.append(("SEPARATOR", None, None))
            continue
        m = re.match(r"^(POPUP|MENUITEM) " + STRING + r"(?:, (\d+))?(.*)$", line)
        if m:
            items.append((m.group(1), text_of(m.group(2)), int(m.group(3)) if m.group(3) else None))
            # Every item is enabled and unticked: no options after the id.
            if m.group(4).strip():
                items.append(("OPTIONS", m.group(4).strip(), None))
        elif line == "END":
            items.append(("END", None, None))
    # The last END closes the menu itself, the first BEGIN opens it.
    checks.expect("menu 101 items, texts and ids", items[:-1], MENU)


def check_dialog(checks, number, resource):
    rect, caption, controls = DIALOGS[number]
    header, body = resource[1], resource[2]
    checks.expect("dialog %d position and size" % number, tuple(numbers(header)[-4:]), rect)
    style = caption_text = font = None
    found = []
    for line in body:
        if line.startswith("STYLE"):
            style = numbers(line)[0]
        elif line.startswith("CAPTION"):
            caption_text = text_of(re.search(STRING, line).group(1))
        elif line.startswith("FONT"):
            m = re.match(r"FONT (\d+), " + STRING, line)
            font = (int(m.group(1)), text_of(m.group(2)))
        else:
            m = re.match(r"^(DEFPUSHBUTTON|PUSHBUTTON|LTEXT) " + STRING + r", (.*)$", line)
            if m:
                values = numbers(m.group(3))
                found.append((m.group(1), text_of(m.group(2))) + tuple(values[:5]) + (values[5],))
                continue
            m = re.match(r"^EDITTEXT (.*)$", line)
            if m:
                values = numbers(m.group(1))
                found.append(("EDITTEXT", None) + tuple(values[:5]) + (values[5],))
    checks.expect("dialog %d style" % number, style, DIALOG_STYLE)
    checks.expect("dialog %d caption" % number, caption_text, caption)
    checks.expect("dialog %d font" % number, font, DIALOG_FONT)
    checks.expect(
        "dialog %d controls in tab order" % number, [c[:7] for c in found], controls
    )
    for control in found:
        kind, control_style = control[0], control[7]
        if kind == "EDITTEXT":
            wanted = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL
            checks.expect(
                "dialog %d edit box %d has a border and scrolls" % (number, control[2]),
                control_style & wanted,
                wanted,
            )
        if kind in ("DEFPUSHBUTTON", "PUSHBUTTON"):
            checks.expect(
                "dialog %d button %d default only for OK" % (number, control[2]),
                control_style & BS_DEFPUSHBUTTON == BS_DEFPUSHBUTTON,
                control[2] == 1,
            )


def check_icon(checks, resources, icon_path):
    kind, _, body = resources.get(106, (None, None, []))
    checks.expect("icon 106 is a group icon", kind, "14")
    with open(icon_path, "rb") as f:
        data = f.read()
    reserved, kind_code, count = struct.unpack_from("<HHH", data, 0)
    width, height, colours, _, planes, bits = struct.unpack_from("<BBBBHH", data, 6)
    checks.expect(
        "icon file: one 32 x 32 image in 16 colours at 4 bits per pixel",
        (reserved, kind_code, count, width, height, colours, planes, bits),
        (0, 1, 1, 32, 32, 16, 1, 4),
    )


def main():
    windres, rc_file = sys.argv[1], sys.argv[2]
    checks = Checks()
    with tempfile.TemporaryDirectory() as scratch:
        compiled = os.path.join(scratch, "vorlix.res")
        subprocess.run(
            [windres, "-I", os.path.dirname(rc_file), "-i", rc_file, "-O", "res", "-o", compiled],
            check=True,
        )
        script = subprocess.run(
            [windres, "-i", compiled, "-J", "res", "-O", "rc"],
            check=True,
            capture_output=True,
            text=True,
            encoding="ascii",
        ).stdout
    resources, languages = resources_of(script)
    checks.expect("every resource is Japanese (1041)", sorted(set(languages)), [(17, 1)])
    checks.expect(
        "resources present", sorted(resources), [101, 103, 104, 105, 106]
    )
    if 101 in resources:
        check_menu(checks, resources[101])
    for number in DIALOGS:
        if number in resources:
            check_dialog(checks, number, resources[number])
    check_icon(checks, resources, os.path.join(os.path.dirname(rc_file), "vorlix.ico"))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
