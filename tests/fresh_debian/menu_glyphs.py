#!/usr/bin/env python3
"""Whether the first item of the desktop program's menu bar, 開始, is drawn in glyphs or as the
boxes a missing font leaves (each character a closed rectangle with its code inside).

Two screenshots of the program's window, as PPM pictures: one taken with the system's fonts, one
with every Japanese font hidden from it. The item is found as the first run of dark columns in the
light band above the frame; a box is a group of touching dark pixels at least 6 pixels each way
whose outline covers nine tenths of each edge of its bounding rectangle, light inside. The
hidden-font picture must show boxes there (so the reading is sound) and the other must show none,
with its item drawn differently.

Usage: menu_glyphs.py WITH_FONTS.ppm WITHOUT_JAPANESE_FONTS.ppm
       menu_glyphs.py --drawn PICTURE.ppm
Exits 0 when the item is in glyphs, 1 when it is not, 2 when the pictures cannot be read or a
menu bar is not drawn yet; with --drawn, 0 once the picture's menu bar is drawn."""

import sys

FRAME_HEIGHT = 380
DARK = 128
# Columns of ink closer than this belong to one menu item.
ITEM_GAP = 6


def read_ppm(path):
    with open(path, "rb") as picture:
        data = picture.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(path + " is not an 8-bit PPM picture")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + width * height * 3]
    return width, height, pixels


def first_item(path):
    """The first menu item's dark pixels, as a set of (x, y), and its picture's size."""
    width, height, pixels = read_ppm(path)
    bar = height - FRAME_HEIGHT

    def dark(x, y):
        at = (y * width + x) * 3
        return sum(pixels[at:at + 3]) < 3 * DARK

    if bar <= 4:
        raise ValueError("%s: %d x %d leaves no menu bar above the frame" % (path, width, height))
    # A menu bar is light but for its texts; a window not drawn yet is black.
    light = sum(1 for x in range(width) for y in range(bar) if not dark(x, y))
    if light < 0.8 * width * bar:
        raise ValueError("%s: the menu bar is not drawn" % path)
    columns = [x for x in range(width) if any(dark(x, y) for y in range(bar))]
    if not columns:
        return set(), (width, height)
    end = columns[0]
    for x in columns[1:]:
        if x - end > ITEM_GAP:
            break
        end = x
    return {(x, y) for x in range(columns[0], end + 1) for y in range(bar) if dark(x, y)}, (
        width, height)


def groups(ink):
    """The groups of touching pixels (8 neighbours)."""
    left = set(ink)
    found = []
    while left:
        start = left.pop()
        group, todo = {start}, [start]
        while todo:
            x, y = todo.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    neighbour = (x + dx, y + dy)
                    if neighbour in left:
                        left.remove(neighbour)
                        group.add(neighbour)
                        todo.append(neighbour)
        found.append(group)
    return found


def boxes(ink):
    count = 0
    for group in groups(ink):
        xs = [x for x, _ in group]
        ys = [y for _, y in group]
        left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
        if right - left < 5 or bottom - top < 5:
            continue
        edges = [
            [(x, top) for x in range(left, right + 1)],
            [(x, bottom) for x in range(left, right + 1)],
            [(left, y) for y in range(top, bottom + 1)],
            [(right, y) for y in range(top, bottom + 1)],
        ]
        inside = [(x, y) for x in range(left + 2, right - 1) for y in range(top + 2, bottom - 1)]
        if all(sum(point in group for point in edge) >= 0.9 * len(edge) for edge in edges) and (
                sum(point in ink for point in inside) < 0.5 * len(inside)):
            count += 1
    return count


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--drawn":
        try:
            first_item(sys.argv[2])
        except (OSError, ValueError):
            return 2
        return 0
    if len(sys.argv) != 3:
        print("usage: menu_glyphs.py WITH_FONTS.ppm WITHOUT_JAPANESE_FONTS.ppm\n"
              "       menu_glyphs.py --drawn PICTURE.ppm", file=sys.stderr)
        return 2
    try:
        shown, size = first_item(sys.argv[1])
        hidden, _ = first_item(sys.argv[2])
    except (OSError, ValueError) as error:
        print("cannot read the pictures: %s" % error, file=sys.stderr)
        return 2
    with_fonts, without = boxes(shown), boxes(hidden)
    print("window %d x %d; the first menu item: %d dark pixels, %d boxes with the system's fonts, "
          "%d dark pixels, %d boxes without the Japanese ones"
          % (size[0], size[1], len(shown), with_fonts, len(hidden), without))
    ok = bool(shown) and with_fonts == 0 and without > 0 and shown != hidden
    print("the menu's 開始 is drawn in glyphs" if ok else "the menu's 開始 is NOT drawn in glyphs")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
