#!/usr/bin/env python3
"""Fails when the members of one class are defined in more than one folder.

Each class lives in one folder, so that a layer holds whole classes and a
step a lower layer needs of a higher one is a named hook, not a member
defined above. Member definitions are found as out-of-class definitions
("Class::member(" at the start of a line in a source file) of the program's
layer folders.
"""
import os
import re
import sys

LAYERS = [
    "base/strings", "base/system", "base/log", "options", "formats/xml", "qln", "asm", "masterdata", "run",
    "formats/xpdm", "nxtools", "formats/plmxml", "main", "nxwrapper",
]

# A definition starts at column 0: an optional return type, then Class::member(.
DEFINITION = re.compile(r"^(?:[\w:<>,\*&\s]+?[\s\*&])?((?:\w+::)*?)(\w+)::(~?\w+|operator\W+)\s*\(")


def classes_by_folder(root):
    found = {}
    for folder in LAYERS:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith(".cpp"):
                continue
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    if not line or line[0] in " \t#/}{":
                        continue
                    match = DEFINITION.match(line)
                    if match is None or line.rstrip().endswith(";"):
                        continue
                    outer, cls = match.group(1), match.group(2)
                    if cls in ("std",):
                        continue
                    key = outer + cls
                    found.setdefault(key, {}).setdefault(folder, "%s/%s:%d" % (folder, name, number))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    split = {cls: folders for cls, folders in classes_by_folder(root).items() if len(folders) > 1}
    for cls in sorted(split):
        print("%s is defined in %d folders: %s" % (cls, len(split[cls]), ", ".join(sorted(split[cls].values()))))
    return 1 if split else 0


if __name__ == "__main__":
    sys.exit(main())
