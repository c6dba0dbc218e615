#!/usr/bin/env python3
# Generates view/font_table.cpp, the game's text font, from the 16-dot Shinonome bitmap fonts.
#
# The game draws ASCII, the half-width katakana and a small set of double-byte characters (those of
# its own texts, listed in tools/font_texts.txt). This script takes exactly those glyphs from the
# fonts' PCF files (Debian package xfonts-shinonome, public domain) and writes them out as a C++
# table, so building the game needs no font package.
#
# Usage: make_font_table.py [--font-dir DIR] [--texts FILE] [--output FILE]

import argparse
import gzip
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

GLYPH_ROWS = 16

PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_BYTE_MSB = 1 << 2
PCF_BIT_MSB = 1 << 3
PCF_COMPRESSED_METRICS = 0x100


class PcfFont:
    """The glyphs of one PCF font file, by encoding (byte1 * 256 + byte2)."""

    def __init__(self, path):
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rb") as f:
            self.data = f.read()
        if self.data[:4] != b"\x01fcp":
            raise ValueError(path + ": not a PCF font")
        (count,) = struct.unpack_from("<i", self.data, 4)
        self.tables = {}
        for i in range(count):
            kind, fmt, size, offset = struct.unpack_from("<iiii", self.data, 8 + 16 * i)
            self.tables[kind] = (fmt, offset)
        self._read_accelerators()
        self._read_metrics()
        self._read_bitmaps()
        self._read_encodings()

    def _table(self, kind):
        fmt, offset = self.tables[kind]
        (stored,) = struct.unpack_from("<i", self.data, offset)
        order = ">" if stored & PCF_BYTE_MSB else "<"
        return stored, order, offset + 4

    def _read_accelerators(self):
        kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        fmt, order, pos = self._table(kind)
        self.ascent, self.descent = struct.unpack_from(order + "ii", self.data, pos + 8)

    def _read_metrics(self):
        fmt, order, pos = self._table(PCF_METRICS)
        self.metrics = []
        if fmt & PCF_COMPRESSED_METRICS:
            (n,) = struct.unpack_from(order + "h", self.data, pos)
            pos += 2
            for i in range(n):
                lsb, rsb, width, asc, desc = (b - 0x80 for b in self.data[pos : pos + 5])
                self.metrics.append((lsb, rsb, width, asc, desc))
                pos += 5
        else:
            (n,) = struct.unpack_from(order + "i", self.data, pos)
            pos += 4
            for i in range(n):
                lsb, rsb, width, asc, desc, _ = struct.unpack_from(order + "hhhhhH", self.data, pos)
                self.metrics.append((lsb, rsb, width, asc, desc))
                pos += 12

    def _read_bitmaps(self):
        fmt, order, pos = self._table(PCF_BITMAPS)
        if (fmt >> 4) & 3 and bool(fmt & PCF_BYTE_MSB) != bool(fmt & PCF_BIT_MSB):
            raise ValueError("scan units wider than a byte in mixed order are not supported")
        (n,) = struct.unpack_from(order + "i", self.data, pos)
        pos += 4
        self.offsets = struct.unpack_from(order + "%di" % n, self.data, pos)
        pos += 4 * n
        pos += 16
        self.bitmap_base = pos
        self.pad = 1 << (fmt & 3)
        self.bit_msb = bool(fmt & PCF_BIT_MSB)

    def _read_encodings(self):
        fmt, order, pos = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, _default = struct.unpack_from(order + "hhhhh", self.data, pos)
        pos += 10
        cols = max2 - min2 + 1
        n = cols * (max1 - min1 + 1)
        indices = struct.unpack_from(order + "%dH" % n, self.data, pos)
        self.index = {}
        for i, glyph in enumerate(indices):
            if glyph != 0xFFFF:
                self.index[(min1 + i // cols) * 256 + min2 + i % cols] = glyph

    def glyph(self, encoding, width):
        """Rows of a glyph in a cell `width` wide and GLYPH_ROWS high, leftmost pixel highest."""
        if encoding not in self.index:
            return None
        g = self.index[encoding]
        lsb, rsb, _advance, asc, desc = self.metrics[g]
        ink_width = rsb - lsb
        stride = (ink_width + 7) // 8
        stride = (stride + self.pad - 1) // self.pad * self.pad
        base = self.bitmap_base + self.offsets[g]
        rows = [0] * GLYPH_ROWS
        top = self.ascent - asc
        for r in range(asc + desc):
            y = top + r
            if not 0 <= y < GLYPH_ROWS:
                continue
            line = self.data[base + r * stride : base + (r + 1) * stride]
            for c in range(ink_width):
                byte = line[c // 8]
                bit = (byte >> (7 - c % 8)) & 1 if self.bit_msb else (byte >> (c % 8)) & 1
                x = lsb + c
                if bit and 0 <= x < width:
                    rows[y] |= 1 << (width - 1 - x)
        return rows


def sjis_to_jis(lead, trail):
    """The JIS X 0208 code (row byte * 256 + cell byte) of a Shift-JIS double-byte character."""
    row = (lead - (0x70 if lead <= 0x9F else 0xB0)) * 2
    if trail < 0x9F:
        row -= 1
        cell = trail - 0x1F - (1 if trail >= 0x80 else 0)
    else:
        cell = trail - 0x7E
    return row * 256 + cell


def is_lead_byte(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def double_byte_codes(texts_path):
    codes = set()
    with open(texts_path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            data = line.encode("cp932")
            i = 0
            while i < len(data):
                if is_lead_byte(data[i]) and i + 1 < len(data):
                    codes.add(data[i] * 256 + data[i + 1])
                    i += 2
                else:
                    i += 1
    return sorted(codes)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--font-dir", default="/usr/share/fonts/X11/misc")
    parser.add_argument("--texts", default=os.path.join(HERE, "font_texts.txt"))
    parser.add_argument("--output", default=os.path.join(ROOT, "view", "font_table.cpp"))
    args = parser.parse_args()

    roman = PcfFont(os.path.join(args.font_dir, "shnm8x16a.pcf.gz"))
    kana = PcfFont(os.path.join(args.font_dir, "shnm8x16r.pcf.gz"))
    kanji = PcfFont(os.path.join(args.font_dir, "shnmk16.pcf.gz"))

    half = []
    for code in list(range(0x20, 0x7F)) + list(range(0xA1, 0xE0)):
        rows = (roman if code < 0x80 else kana).glyph(code, 8)
        if rows is None:
            sys.exit("no glyph for half-width character 0x%02X" % code)
        half.append((code, rows))

    full = []
    for code in double_byte_codes(args.texts):
        rows = kanji.glyph(sjis_to_jis(code >> 8, code & 0xFF), 16)
        if rows is None:
            sys.exit("no glyph for double-byte character 0x%04X" % code)
        full.append((code, rows))

    out = []
    out.append("// The glyphs of the game's text font (generated by tools/make_font_table.py; do not edit).")
    out.append("// Taken from the 16-dot Shinonome bitmap fonts, which are in the public domain; see")
    out.append("// view/font-LICENSE.")
    out.append('#include "view/font.h"')
    out.append("")
    out.append("// Half-width glyph of each single byte, as an index into halfWidthGlyphs; -1 for none.")
    index = [-1] * 256
    for i, (code, _) in enumerate(half):
        index[code] = i
    out.append("const std::int16_t halfWidthIndex[256] = {")
    for start in range(0, 256, 16):
        out.append("    " + " ".join("%d," % v for v in index[start : start + 16]))
    out.append("};")
    out.append("")
    out.append("const std::uint16_t halfWidthGlyphs[][GlyphRows] = {")
    for code, rows in half:
        out.append("    {" + ", ".join("0x%02X" % r for r in rows) + "}, // 0x%02X" % code)
    out.append("};")
    out.append("")
    out.append("// The double-byte characters of the game's texts, in ascending Shift-JIS order.")
    out.append("const int fullWidthGlyphCount = %d;" % len(full))
    out.append("const std::uint16_t fullWidthCodes[] = {")
    for start in range(0, len(full), 8):
        out.append("    " + " ".join("0x%04X," % c for c, _ in full[start : start + 8]))
    out.append("};")
    out.append("")
    out.append("const std::uint16_t fullWidthGlyphs[][GlyphRows] = {")
    for code, rows in full:
        char = bytes([code >> 8, code & 0xFF]).decode("cp932")
        out.append("    {" + ", ".join("0x%04X" % r for r in rows) + "}, // %s" % char)
    out.append("};")
    out.append("")

    with open(args.output, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    # The committed table is kept in the project's format.
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", args.output], check=True)
    print("%d half-width and %d double-byte glyphs written to %s"
          % (len(half), len(full), args.output))


if __name__ == "__main__":
    main()
