#!/usr/bin/env python3
# Generates the game's 32 x 32, 16-colour icon: coloured blocks rising in a well.
#
# The picture is defined once below and written out three ways:
#   resources/vorlix.ico             4 bits per pixel, icon 106 of the Windows program
#   resources/vorlix.png             the Linux desktop entry's icon
#   resources/game_icon_pixels.inc   a C initializer list of 32 x 32 0xAARRGGBB words, rows top
#                                    to bottom, for the GTK window icon
#
# Usage: make_icon.py [--output-dir DIR] [--check]
#   --check  writes nothing; exits 1 when a file in DIR differs from what the picture gives

import argparse
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SIZE = 32

# The sixteen colours of the classic 4-bit palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 maroon
    (0x00, 0x80, 0x00),  # 2 green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 fuchsia
    (0x00, 0xFF, 0xFF),  # 14 aqua
    (0xFF, 0xFF, 0xFF),  # 15 white
]

# Block letters: (bright face, dark shade) in the palette.
BLOCKS = {
    "R": (9, 1),
    "G": (10, 2),
    "B": (12, 4),
    "Y": (11, 3),
    "M": (13, 5),
    "C": (14, 6),
}

# The well's eight columns and nine rows of 3 x 3 blocks, top to bottom; the last row is the one
# rising in from below, drawn dimmed, as the game shows it before it enters the well.
WELL = [
    "........",
    "........",
    "....Y...",
    ".M..Y..C",
    ".MB.RG.C",
    "RBBGRGYC",
    "RYBGMMYB",
    "GYRRMCBB",
    "GCRYBCMR",
]
CURSOR_ROW = 4  # the row the player's cursor marks

WELL_LEFT = 4  # first pixel column inside the well
WELL_TOP = 2  # first pixel row inside the well
BLOCK = 3


def draw():
    """The icon as 32 rows of 32 palette indices, top to bottom."""
    pixels = [[0] * SIZE for _ in range(SIZE)]
    right = WELL_LEFT + 8 * BLOCK  # first pixel column of the right wall
    bottom = WELL_TOP + len(WELL) * BLOCK  # first pixel row of the floor
    for y in range(WELL_TOP - 1, bottom + 2):
        for x in (WELL_LEFT - 2, WELL_LEFT - 1, right, right + 1):
            pixels[y][x] = 7 if x in (WELL_LEFT - 1, right) else 8
    for y in (bottom, bottom + 1):
        for x in range(WELL_LEFT - 2, right + 2):
            pixels[y][x] = 7 if y == bottom else 8
    for row, line in enumerate(WELL):
        rising = row == len(WELL) - 1
        for column, letter in enumerate(line):
            if letter == ".":
                continue
            face, shade = BLOCKS[letter]
            if rising:
                face = shade
            x0 = WELL_LEFT + column * BLOCK
            y0 = WELL_TOP + row * BLOCK
            for dy in range(BLOCK):
                for dx in range(BLOCK):
                    edge = dx == BLOCK - 1 or dy == BLOCK - 1
                    pixels[y0 + dy][x0 + dx] = shade if edge else face
    # The cursor: two white arrows pointing at its row from both sides of the well.
    cy = WELL_TOP + CURSOR_ROW * BLOCK + 1
    for dy, width in ((-1, 1), (0, 2), (1, 1)):
        for dx in range(width):
            pixels[cy + dy][dx] = 15
            pixels[cy + dy][SIZE - 1 - dx] = 15
    # An upward arrow in the free space above the blocks: the rows rise.
    ax = WELL_LEFT + 4 * BLOCK - 1
    for y in range(WELL_TOP + 1, WELL_TOP + 6):
        pixels[y][ax] = 15
    pixels[WELL_TOP + 2][ax - 1] = 15
    pixels[WELL_TOP + 2][ax + 1] = 15
    pixels[WELL_TOP + 3][ax - 2] = 15
    pixels[WELL_TOP + 3][ax + 2] = 15
    return pixels


def ico(pixels):
    """A one-image .ico: 32 x 32, 4 bits per pixel, fully opaque."""
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    xor = bytearray()
    for row in reversed(pixels):  # bottom-up
        for x in range(0, SIZE, 2):
            xor.append(row[x] << 4 | row[x + 1])
    mask = bytes(SIZE * 4)  # 1 bit per pixel, rows padded to 4 bytes; 0 = opaque
    image = header + palette + bytes(xor) + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def png(pixels):
    """An 8-bit RGBA PNG of the icon."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for index in row:
            raw.extend(PALETTE[index])
            raw.append(0xFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + chunk(b"IEND", b"")
    )


def initializer(pixels):
    """The C initializer list of 0xAARRGGBB words, eight to a line, four lines a row."""
    lines = ["// The game's 32 x 32 icon, 0xAARRGGBB, rows top to bottom; made by tools/make_icon.py."]
    for row in pixels:
        for start in range(0, SIZE, 8):
            words = []
            for index in row[start : start + 8]:
                r, g, b = PALETTE[index]
                words.append("0x%08X," % (0xFF000000 | r << 16 | g << 8 | b))
            lines.append(" ".join(words))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--output-dir", default=os.path.join(ROOT, "resources"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    pixels = draw()
    outputs = {
        "vorlix.ico": ico(pixels),
        "vorlix.png": png(pixels),
        "game_icon_pixels.inc": initializer(pixels).encode("ascii"),
    }
    if args.check:
        stale = []
        for name, data in outputs.items():
            path = os.path.join(args.output_dir, name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                stale.append(name)
        for name in stale:
            print("%s does not match the picture: run tools/make_icon.py" % name)
        return 1 if stale else 0
    os.makedirs(args.output_dir, exist_ok=True)
    for name, data in outputs.items():
        with open(os.path.join(args.output_dir, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
