"""The game's texts read back from a screenshot: the glyphs of the font table the game draws with,
compared pixel for pixel at a text's place. Shared by the desktop test and the Windows test."""

import functools
import os
import re

FONT_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "view",
                          "font_table.cpp")
BLACK = (0, 0, 0)
GREY = (0x80, 0x80, 0x80)
# The event log's first line and the distance between its lines, in frame pixels.
LOG_LEFT, LOG_TOP, LOG_SPACING = 290, 50, 20
LINE_HEIGHT = 18


@functools.lru_cache(maxsize=None)
def font_glyphs():
    """The game's font as its committed table holds it: {character code: (width, 16 rows)}, a
    single byte's code being the byte and a double-byte character's lead * 256 + trail."""
    with open(FONT_TABLE, encoding="utf-8") as source:
        table = source.read()

    def part(name):
        # The array's definition: its name followed by its bounds.
        return re.search(name + r"\[[^=]*= \{(.*?)\n\};", table, re.DOTALL).group(1)

    def glyph_rows(text):
        return [[int(n, 16) for n in re.findall(r"0x[0-9A-Fa-f]+", rows)]
                for rows in re.findall(r"\{([^{}]*)\}", text)]
    index = [int(n) for n in re.findall(r"-?\d+", part("halfWidthIndex"))]
    half = glyph_rows(part("halfWidthGlyphs"))
    codes = [int(n, 16) for n in re.findall(r"0x[0-9A-Fa-f]+", part("fullWidthCodes"))]
    full = glyph_rows(part("fullWidthGlyphs"))
    glyphs = {byte: (8, half[at]) for byte, at in enumerate(index) if at >= 0}
    glyphs.update((code, (16, rows)) for code, rows in zip(codes, full))
    return glyphs


def text_cells(text):
    """(width, 16 rows) of each character of a text of the game, in its Shift-JIS bytes."""
    glyphs = font_glyphs()
    data = text.encode("cp932")
    cells = []
    at = 0
    while at < len(data):
        pair = (0x81 <= data[at] <= 0x9F or 0xE0 <= data[at] <= 0xFC) and at + 1 < len(data)
        code = data[at] * 256 + data[at + 1] if pair else data[at]
        cells.append(glyphs[code])
        at += 2 if pair else 1
    return cells


def text_wrong(pixel, left, top, text, colour, background=BLACK):
    """The frame pixels (x, y) of the text line at (left, top) that are not the glyphs of text in
    colour on background, each glyph one pixel below the line's top; pixel(x, y) reads the
    frame."""
    wrong = []
    for width, rows in text_cells(text):
        for y in range(LINE_HEIGHT):
            bits = rows[y - 1] if 1 <= y <= 16 else 0
            for x in range(width):
                lit = bits & (1 << (width - 1 - x))
                if pixel(left + x, top + y) != (colour if lit else background):
                    wrong.append((left + x, top + y))
        left += width
    return wrong


def shows_log(pixel, lines, frame_width=550):
    """Whether the event log shows exactly these lines: each at its place in grey, and the line
    below the last one blank up to the frame's right edge (or the window's, where narrower)."""
    blank = " " * ((frame_width - LOG_LEFT) // 8)
    for number, line in enumerate(lines + [blank]):
        if text_wrong(pixel, LOG_LEFT, LOG_TOP + LOG_SPACING * number, line, GREY):
            return False
    return True
