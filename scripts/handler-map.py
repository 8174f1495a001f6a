#!/usr/bin/env python3
"""Prints the map from each event handler of the panel to the file that
defines it and the files that bind it to a control or timer, as a Markdown
table, from the code itself: docs/development.md carries it between two
marker lines, and tests/install/check_handler_map.sh fails when the two
differ. Run from anywhere:

    python3 scripts/handler-map.py              # the table
    python3 scripts/handler-map.py --update     # rewrite it in docs/development.md
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DOC = ROOT / "docs" / "development.md"
BEGIN = "<!-- handler map: scripts/handler-map.py --update -->"
END = "<!-- end of handler map -->"
# Handlers carry the name of their control and event.
EVENT = re.compile(r"(Click|DblClick|Change|Timer|Receive|Error|Create|Destroy)$")
DEFINED = re.compile(
    r"^\S[^;]*\b(?:Panel|PanelCore|MachineHandlers|StorageHandlers|EntryHandlers|LinkHandlers)::"
    r"([A-Za-z0-9_]+)\(", re.M)
# A member pointer in a binding table, or a direct call from a window.
BOUND = re.compile(r"(?:&(?:Panel|P|TFrm[A-Za-z]+)::|\bm?_?panel(?:\.|->))([A-Za-z0-9_]+)\b")


# Each folder's floor declares its handlers in one header.
HEADER = {"core": "core/panel_core.h", "machine": "machine/machine_handlers.h",
          "storage": "storage/storage_handlers.h", "entry": "entry/entry_handlers.h",
          "link": "link/link_handlers.h", "panel": "panel/panel.h"}


def sources(*folders):
    for folder in folders:
        for path in sorted((ROOT / folder).glob("*.cpp")):
            yield path


def table():
    defined = {}
    for path in sources("core", "machine", "storage", "entry", "link", "panel"):
        for name in DEFINED.findall(path.read_text()):
            if EVENT.search(name) and name[0].isupper():
                defined.setdefault(name, path.relative_to(ROOT).as_posix())
    bound = {}
    for path in sources("app", "windows"):
        for name in BOUND.findall(path.read_text()):
            if name in defined:
                bound.setdefault(name, set()).add(path.relative_to(ROOT).as_posix())
    rows = ["| Handler | Declared in | Defined in | Bound in |", "|---|---|---|---|"]
    for name in sorted(defined):
        where = ", ".join(f"`{b}`" for b in sorted(bound.get(name, ()))) or "(called by the panel)"
        header = HEADER[defined[name].split("/")[0]]
        rows.append(f"| `{name}` | `{header}` | `{defined[name]}` | {where} |")
    return "\n".join(rows) + "\n"


def main():
    text = table()
    if "--update" not in sys.argv[1:]:
        sys.stdout.write(text)
        return 0
    doc = DOC.read_text()
    start, end = doc.index(BEGIN) + len(BEGIN), doc.index(END)
    DOC.write_text(doc[:start] + "\n" + text + doc[end:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
