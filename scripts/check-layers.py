#!/usr/bin/env python3
"""Checks that the core's folders include only their own headers and those
of the folders under them, in the order the build links them:

    check-layers.py ROOT util core machine storage entry link panel

Prints every include that points up a floor, or at a folder above the core
(the windows, the program, MQTT, sound, the simulator), and exits 1 if there
is one. The build itself stops at a call up a floor (the layer checks link
each floor alone); this catches the includes that bring no call with them.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.M)


def main(root, layers):
    root = pathlib.Path(root)
    floor = {name: i for i, name in enumerate(layers)}
    wrong = []
    for name in layers:
        for path in sorted((root / name).glob("*")):
            if path.suffix not in (".h", ".cpp", ".in"):
                continue
            text = path.read_text(errors="replace")
            for match in INCLUDE.finditer(text):
                folder = match.group(1)
                if folder == "generated" or folder == name:
                    continue
                line = text.count("\n", 0, match.start()) + 1
                if folder not in floor:
                    if (root / folder).is_dir():
                        wrong.append("%s:%d: includes %s/, above the core" %
                                     (path.relative_to(root), line, folder))
                elif floor[folder] > floor[name]:
                    wrong.append("%s:%d: includes %s/, a floor above %s/" %
                                 (path.relative_to(root), line, folder, name))
    for w in wrong:
        print(w)
    if wrong:
        return 1
    print("layers: %d folders, every include points down" % len(layers))
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
