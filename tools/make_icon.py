#!/usr/bin/env python3
# Generates the game's icon, coloured blocks rising in a well, in the 16 colours of the classic
# 4-bit palette, at every size the desktops ask for.
#
# The picture (the well below) is drawn pixel by pixel at 16, 32 and 48 pixels, each with its own
# block size, so every size is sharp; 64, 128 and 256 are the 32-pixel drawing with each pixel a
# square of 2, 4 or 8. It is written out as:
#   resources/vorlix.ico             icon 106 of the Windows program: 16, 32, 48, 64 and 128 at 4
#                                    bits per pixel, 256 as PNG
#   resources/vorlix.png             32 x 32, the Linux desktop entry's icon
#   resources/icons/vorlix-N.png     N x N for N = 16, 48, 64, 128, 256, the other sizes of the
#                                    hicolor icon theme
#   resources/game_icon_pixels.inc   a C initializer list of 32 x 32 0xAARRGGBB words, rows top
#                                    to bottom, that the desktop test reads the window's icon
#                                    against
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

class Layout:
    """How the picture is drawn at one size, in that size's own pixels."""

    def __init__(self, size, block, left, top, first_row, walls, marks, shaft):
        self.size = size
        self.block = block  # a block's side; a block wider than 2 shades its right and bottom edge
        self.left = left  # first pixel column inside the well
        self.top = top  # first pixel row inside the well
        self.first_row = first_row  # the well rows above it are left out
        self.walls = walls  # two-pixel walls and floor; without them, a one-pixel floor
        self.marks = marks  # the cursor's arrows and the rising arrow
        self.shaft = shaft  # the rising arrow's length


# At 16 pixels the well's eight columns fill the width: no walls, no arrows, the top rows left out.
LAYOUTS = {
    16: Layout(16, block=2, left=0, top=1, first_row=2, walls=False, marks=False, shaft=0),
    32: Layout(32, block=3, left=4, top=2, first_row=0, walls=True, marks=True, shaft=5),
    48: Layout(48, block=5, left=4, top=1, first_row=0, walls=True, marks=True, shaft=8),
}
# The larger sizes repeat each pixel of the 32-pixel drawing as a square.
SCALED = {64: 2, 128: 4, 256: 8}


def draw(layout):
    """The icon at one drawn size, as rows of palette indices, top to bottom."""
    size, block, left, top = layout.size, layout.block, layout.left, layout.top
    rows = WELL[layout.first_row :]
    pixels = [[0] * size for _ in range(size)]
    right = left + 8 * block  # first pixel column of the right wall
    bottom = top + len(rows) * block  # first pixel row of the floor
    if layout.walls:
        for y in range(top - 1, bottom + 2):
            for x in (left - 2, left - 1, right, right + 1):
                pixels[y][x] = 7 if x in (left - 1, right) else 8
        for y in (bottom, bottom + 1):
            for x in range(left - 2, right + 2):
                pixels[y][x] = 7 if y == bottom else 8
    else:
        for x in range(left, right):
            pixels[bottom][x] = 7
    for row, line in enumerate(rows):
        rising = row == len(rows) - 1
        for column, letter in enumerate(line):
            if letter == ".":
                continue
            face, shade = BLOCKS[letter]
            if rising:
                face = shade
            x0 = left + column * block
            y0 = top + row * block
            for dy in range(block):
                for dx in range(block):
                    edge = block > 2 and (dx == block - 1 or dy == block - 1)
                    pixels[y0 + dy][x0 + dx] = shade if edge else face
    if not layout.marks:
        return pixels
    # The cursor: two white arrows pointing at its row from both sides of the well.
    cy = top + (CURSOR_ROW - layout.first_row) * block + (block - 1) // 2
    for dy, width in ((-1, 1), (0, 2), (1, 1)):
        for dx in range(width):
            pixels[cy + dy][dx] = 15
            pixels[cy + dy][size - 1 - dx] = 15
    # An upward arrow in the free space above the blocks: the rows rise.
    ax = left + 4 * block - 1
    for y in range(top + 1, top + 1 + layout.shaft):
        pixels[y][ax] = 15
    pixels[top + 2][ax - 1] = 15
    pixels[top + 2][ax + 1] = 15
    pixels[top + 3][ax - 2] = 15
    pixels[top + 3][ax + 2] = 15
    return pixels


def scaled(pixels, factor):
    """Each pixel as a factor x factor square."""
    return [[index for index in row for _ in range(factor)] for row in pixels for _ in range(factor)]


def every_size():
    """{size: rows of palette indices} for 16, 32, 48, 64, 128 and 256."""
    images = {size: draw(layout) for size, layout in LAYOUTS.items()}
    for size, factor in SCALED.items():
        images[size] = scaled(images[32], factor)
    return dict(sorted(images.items()))


def bitmap(pixels):
    """One icon image as a 4-bit device-independent bitmap, fully opaque."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    xor = bytearray()
    for row in reversed(pixels):  # bottom-up
        for x in range(0, size, 2):
            xor.append(row[x] << 4 | row[x + 1])
        xor.extend(bytes(-(size // 2) % 4))  # rows padded to 4 bytes
    mask_row = (size + 31) // 32 * 4  # 1 bit per pixel, rows padded to 4 bytes; 0 = opaque
    return header + palette + bytes(xor) + bytes(mask_row * size)


def ico(images):
    """An .ico of every size: bitmaps up to 128, the 256 image as PNG, as Windows reads them."""
    entries = []
    for size, pixels in images.items():
        if size == 256:
            entries.append((0, 0, png(pixels)))  # 0 stands for 256; a PNG image has 32 bits
        else:
            entries.append((size, 16, bitmap(pixels)))
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(directory) + 16 * len(entries)
    body = b""
    for size, colours, image in entries:
        bits = 32 if colours == 0 else 4
        directory += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bits, len(image), offset)
        offset += len(image)
        body += image
    return directory + body


def png(pixels):
    """An 8-bit RGBA PNG of the icon."""
    size = len(pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for index in row:
            raw.extend(PALETTE[index])
            raw.append(0xFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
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
    images = every_size()
    outputs = {
        "vorlix.ico": ico(images),
        "vorlix.png": png(images[32]),
        "game_icon_pixels.inc": initializer(images[32]).encode("ascii"),
    }
    for size, pixels in images.items():
        if size != 32:
            outputs[os.path.join("icons", "vorlix-%d.png" % size)] = png(pixels)
    if args.check:
        stale = []
        for name, data in outputs.items():
            path = os.path.join(args.output_dir, name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                stale.append(name)
        for name in stale:
            print("%s does not match the picture: run tools/make_icon.py" % name)
        return 1 if stale else 0
    for name, data in outputs.items():
        path = os.path.join(args.output_dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
