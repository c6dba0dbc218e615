#!/usr/bin/env python3
"""The layers of the source tree: the include arrows between its folders, and the files and lines
of each folder.

    layers.py [ROOT]          prints the arrows (folder -> folder: count) and the folders' sizes
    layers.py --check [ROOT]  fails when a folder includes one above it in the order below
    layers.py --order a,b,... [ROOT]  the same for another order of folders (an older tree's)

The order, from the ground up, is the order in which each folder may include the ones before it.
"""
import os
import re
import sys

ORDER = ["rules", "seam", "net", "view", "game", "cpu", "frontends", "programs"]
SOURCE = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    top = path.split("/", 1)[0]
    return top if top in ORDER else None


def scan(root):
    arrows = {}
    sizes = {}
    for folder in ORDER:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith(SOURCE):
                    continue
                path = os.path.join(base, name)
                relative = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as source:
                    lines = source.readlines()
                files, count = sizes.get(folder, (0, 0))
                sizes[folder] = (files + 1, count + len(lines))
                for line in lines:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = folder_of(match.group(1))
                    if target is None or target == folder:
                        continue
                    key = (folder, target)
                    arrows.setdefault(key, []).append(relative + " -> " + match.group(1))
    return arrows, sizes


def main(argv):
    global ORDER
    check = "--check" in argv
    rest = [a for a in argv if a != "--check"]
    if "--order" in rest:
        at = rest.index("--order")
        ORDER = rest[at + 1].split(",")
        del rest[at : at + 2]
    root = rest[0] if rest else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    arrows, sizes = scan(root)
    upward = []
    for (source, target), includes in sorted(arrows.items(), key=lambda a: ORDER.index(a[0][0])):
        up = ORDER.index(target) > ORDER.index(source)
        if up:
            upward.extend(includes)
        if not check:
            print("%-10s -> %-10s %3d%s" % (source, target, len(includes), "  UPWARD" if up else ""))
    if not check:
        for folder in ORDER:
            files, lines = sizes.get(folder, (0, 0))
            print("%-10s %3d files %6d lines" % (folder, files, lines))
    for include in upward:
        print("upward: " + include)
    if check:
        print("no include runs upward" if not upward else "%d includes run upward" % len(upward))
    return 1 if check and upward else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
