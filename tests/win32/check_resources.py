#!/usr/bin/env python3
# Checks the Windows program's compiled resources: the menu, the About box and the two settings
# dialogs with their Japanese texts, ids, styles, positions and sizes, the language, the icon at
# every size, the version with its makers and licence, and the application manifest: its DPI
# awareness, the common controls it asks for and the Windows versions it declares.
#
# The script compiles resources/vorlix.rc with windres, has windres write the compiled resources
# back out as a script (every text as UTF-16 code points), and compares them with the tables below.
#
# Usage: check_resources.py WINDRES RC_FILE [INCLUDE_DIR ...]
#   INCLUDE_DIR: where windres also looks for included headers and files (the version header and
#   the manifest that CMake makes)

import re
import struct
import subprocess
import sys
import tempfile
import os
import xml.etree.ElementTree as ElementTree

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
    # Beside the game's own items, which keep their texts, ids and order.
    ("POPUP", "settings", None),
    ("MENUITEM", "keys", 40101),
    ("MENUITEM", "block marks", 40102),
    ("END", None, None),
    ("POPUP", "replays", None),
    ("MENUITEM", "newest", 40008),
    ("MENUITEM", "choose...", 40009),
    ("END", None, None),
    ("POPUP", "コンピュータと対戦", None),
    ("MENUITEM", "強さ 1", 40201),
    ("MENUITEM", "強さ 2", 40202),
    ("MENUITEM", "強さ 3", 40203),
    ("MENUITEM", "強さ 4", 40204),
    ("MENUITEM", "強さ 5", 40205),
    ("END", None, None),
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
    """The decompiled script split into resources: {(kind, name): (header, body lines, language)}.

    kind is MENU, DIALOG, VERSIONINFO, 14 (a group icon) or 24 (a manifest)."""
    found = {}
    language = None
    lines = script.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        if line.startswith("LANGUAGE"):
            language = tuple(numbers(line))
        m = re.match(r"^(\d+) (MENU|DIALOG|VERSIONINFO|14|24)\b(.*)$", line)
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
            found[(m.group(2), int(m.group(1)))] = (header, body, language)
        i += 1
    return found


def check_menu(checks, resource):
    items = []
    for line in resource[1]:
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
    header, body = resource[0], resource[1]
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


# The icon's images in the file's order: (width, height, colours, bits per pixel, format); 0 stands
# for 256 pixels and for a PNG image's unpaletted colours.
ICON_IMAGES = [
    (16, 16, 16, 4, "bitmap"),
    (32, 32, 16, 4, "bitmap"),
    (48, 48, 16, 4, "bitmap"),
    (64, 64, 16, 4, "bitmap"),
    (128, 128, 16, 4, "bitmap"),
    (0, 0, 0, 32, "png 256 x 256"),
]


def check_icon(checks, resources, icon_path):
    checks.expect("icon 106 is a group icon", ("14", 106) in resources, True)
    with open(icon_path, "rb") as f:
        data = f.read()
    reserved, kind_code, count = struct.unpack_from("<HHH", data, 0)
    checks.expect("icon file header", (reserved, kind_code), (0, 1))
    images = []
    for index in range(count):
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * index
        )
        image = data[offset : offset + size]
        if image.startswith(b"\x89PNG"):
            png_width, png_height = struct.unpack_from(">II", image, 16)
            kind = "png %d x %d" % (png_width, png_height)
        else:
            # The bitmap's own header: its width and twice its height (colours, then the mask).
            header_size, bmp_width, bmp_height = struct.unpack_from("<Iii", image, 0)
            stride = (bmp_width * bits + 31) // 32 * 4
            mask_stride = (bmp_width + 31) // 32 * 4
            whole = header_size + 4 * 16 + (stride + mask_stride) * bmp_width
            right = (bmp_width, bmp_height, len(image)) == (width, 2 * height, whole)
            kind = "bitmap" if right else "bitmap of %d x %d, %d bytes" % (
                bmp_width, bmp_height, len(image))
        images.append((width, height, colours, bits, kind))
    checks.expect("icon file: its images, sizes and colours", images, ICON_IMAGES)


# The version resource's texts, and its numbers: 0.10 as FILEVERSION 0, 10, 0, 0.
VERSION_NUMBERS = [0, 10, 0, 0]
VERSION_TEXTS = {
    "CompanyName": "The VORLIX K/8 developers",
    "FileDescription": "VORLIX K/8, a puzzle game of rising coloured blocks",
    "FileVersion": "0.10",
    "InternalName": "vorlix",
    "LegalCopyright": "Copyright (c) 2026 The VORLIX K/8 developers. MIT licence.",
    "OriginalFilename": "vorlix.exe",
    "ProductName": "VORLIX K/8",
    "ProductVersion": "0.10",
}


def check_version(checks, resources):
    header, body, _ = resources.get(("VERSIONINFO", 1), ("", [], None))
    fixed = {}
    texts = {}
    translation = None
    for line in body:
        m = re.match(r"^(FILEVERSION|PRODUCTVERSION|FILETYPE) (.*)$", line)
        if m:
            fixed[m.group(1)] = numbers(m.group(2))
        m = re.match(r"^VALUE " + STRING + r", " + STRING + r"$", line)
        if m:
            texts[text_of(m.group(1))] = text_of(m.group(2))
        m = re.match(r'^VALUE "Translation", (.*)$', line)
        if m:
            translation = numbers(m.group(1))
    checks.expect("version resource 1: file and product version 0.10",
                  (fixed.get("FILEVERSION"), fixed.get("PRODUCTVERSION")),
                  (VERSION_NUMBERS, VERSION_NUMBERS))
    checks.expect("version resource 1: an application", fixed.get("FILETYPE"), [1])
    checks.expect("version resource 1: its texts, the makers and their copyright among them",
                  texts, VERSION_TEXTS)
    checks.expect("version resource 1: Japanese texts in UTF-16", translation, [0x411, 1200])
    about = [c[1] for c in DIALOGS[103][2] if c[1] and c[1].startswith("Version ")]
    checks.expect("version resource 1: the About box's version", about,
                  ["Version " + VERSION_TEXTS["ProductVersion"]])


def manifest_text(body):
    """The manifest's XML from the decompiled resource's string lines."""
    parts = []
    for line in body:
        if line.startswith('"'):
            parts.append(line[1:-1].replace('""', '"').replace("\\n", "\n"))
    return "".join(parts)


ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"

# The version 6 common controls, without which the dialogs and boxes draw in the old, unthemed
# style. Either architecture names the 64-bit program's own.
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}
COMMON_CONTROLS_ARCHITECTURES = ("amd64", "*")

# The Windows versions the program declares itself written for, oldest last, as the Windows
# README lists them: from Windows 7 SP1 to Windows 11.
SUPPORTED_OS = [
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
]


def check_dependencies_and_systems(checks, root):
    identities = [dict(e.attrib) for e in root.findall(
        ASSEMBLY + "dependency/" + ASSEMBLY + "dependentAssembly/" + ASSEMBLY + "assemblyIdentity")]
    controls = [i for i in identities if i.get("name") == COMMON_CONTROLS["name"]]
    architectures = [i.pop("processorArchitecture", None) for i in controls]
    checks.expect("manifest 1: depends on the common controls of version 6, once", controls,
                  [COMMON_CONTROLS])
    checks.expect("manifest 1: the common controls of the program's architecture",
                  [a in COMMON_CONTROLS_ARCHITECTURES for a in architectures], [True])
    checks.expect("manifest 1: no other dependency", len(identities), len(controls))
    supported = [e.get("Id") for e in root.iter("{urn:schemas-microsoft-com:compatibility.v1}"
                                                 "supportedOS")]
    checks.expect("manifest 1: written for Windows 7 to 11", supported, SUPPORTED_OS)


def check_manifest(checks, resources):
    _, body, language = resources.get(("24", 1), ("", [], None))
    checks.expect("manifest 1 is language neutral", language, (0, 0))
    try:
        root = ElementTree.fromstring(manifest_text(body))
    except ElementTree.ParseError as error:
        checks.expect("manifest 1 is well-formed XML", str(error), "")
        return
    settings = "{http://schemas.microsoft.com/SMI/%s/WindowsSettings}"
    awareness = [e.text for e in root.iter(settings % "2016" + "dpiAwareness")]
    aware = [e.text for e in root.iter(settings % "2005" + "dpiAware")]
    checks.expect("manifest 1: aware of each monitor's DPI", (awareness, aware),
                  (["PerMonitorV2, PerMonitor"], ["true/pm"]))
    level = [e.get("level") for e in root.iter("{urn:schemas-microsoft-com:asm.v3}"
                                                "requestedExecutionLevel")]
    checks.expect("manifest 1: runs as the player who starts it", level, ["asInvoker"])
    check_dependencies_and_systems(checks, root)


def main():
    windres, rc_file = sys.argv[1], sys.argv[2]
    includes = [argument for folder in sys.argv[3:] for argument in ("-I", folder)]
    checks = Checks()
    with tempfile.TemporaryDirectory() as scratch:
        compiled = os.path.join(scratch, "vorlix.res")
        # In the C locale, where windres reads a script that names no code page wrong: the texts
        # come out right whatever the build machine's locale.
        subprocess.run(
            [windres, "-I", os.path.dirname(rc_file)] + includes
            + ["-i", rc_file, "-O", "res", "-o", compiled],
            check=True,
            env=dict(os.environ, LC_ALL="C"),
        )
        script = subprocess.run(
            [windres, "-i", compiled, "-J", "res", "-O", "rc"],
            check=True,
            capture_output=True,
            text=True,
            encoding="ascii",
        ).stdout
    resources = resources_of(script)
    game_resources = {key: value for key, value in resources.items() if key[0] != "24"}
    checks.expect("every resource but the manifest is Japanese (1041)",
                  sorted(set(value[2] for value in game_resources.values())), [(17, 1)])
    checks.expect(
        "resources present",
        sorted(resources),
        [("14", 106), ("24", 1), ("DIALOG", 103), ("DIALOG", 104), ("DIALOG", 105),
         ("DIALOG", 107), ("MENU", 101), ("VERSIONINFO", 1)],
    )
    if ("MENU", 101) in resources:
        check_menu(checks, resources[("MENU", 101)])
    for number in DIALOGS:
        if ("DIALOG", number) in resources:
            check_dialog(checks, number, resources[("DIALOG", number)])
    check_icon(checks, resources, os.path.join(os.path.dirname(rc_file), "vorlix.ico"))
    check_version(checks, resources)
    check_manifest(checks, resources)
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
