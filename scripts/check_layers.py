#!/usr/bin/env python3
"""Fails when an include points up the folder order or a core file includes Qt.

Order, lowest first: platform (os, gdi) < support < engine < commands < the
subsystems above commands (taxonomy, forms, textout, charts, chartapp, map,
demtiler) < platform/qt < the win/ folders < programs. A file may include
headers of its own level and of the levels below it. Core code (everything
below platform/qt) never includes a Qt header. The maps and the charts are
siblings: neither includes the other (what both need lies below them).

Usage: check_layers.py [source root]   (default: the folder above this script)
"""
import os
import re
import sys

SUBSYSTEMS = ("taxonomy", "forms", "textout", "charts", "chartapp", "map", "demtiler")
CORE_TOP = 4  # levels up to this one are core code
SKIPPED_TOPS = ("tests", "bench", "data", "scripts", "cmake", ".git")

# Subsystems of one level that must not include each other, their win/ halves too.
APART = {"map": ("charts", "chartapp"), "charts": ("map",), "chartapp": ("map",)}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/|q\w+\.h$)")


def level(rel):
    """Level of a source or header path relative to the root; None when unranked."""
    parts = rel.replace("\\", "/").split("/")
    top = parts[0]
    if top == "programs":
        return 7
    if "win" in parts[1:-1]:
        return 6
    if top == "platform":
        if len(parts) > 1 and parts[1] == "qt":
            return 5
        return 0
    if top == "support":
        return 1
    if top == "engine":
        return 2
    if top == "commands":
        return 3
    if top in SUBSYSTEMS:
        return 4
    return None


NAMES = {0: "platform", 1: "support", 2: "engine", 3: "commands", 4: "subsystem",
         5: "platform/qt", 6: "win/", 7: "programs"}


def problems_in(rel, text):
    own = level(rel)
    if own is None:
        return []
    found = []
    for m in INCLUDE.finditer(text):
        kind, target = m.group(1), m.group(2)
        line = text.count("\n", 0, m.start()) + 1
        where = f"{rel}:{line}"
        if kind == "<":
            if own <= CORE_TOP and QT_HEADER.match(target):
                found.append(f"{where}: core file includes Qt header <{target}>")
            continue
        to = level(target)
        if to is not None and to > own:
            found.append(f"{where}: {NAMES[own]} file includes \"{target}\" from the higher {NAMES[to]} level")
        top, target_top = rel.split("/")[0], target.split("/")[0]
        if target_top in APART.get(top, ()):
            found.append(f"{where}: {top}/ file includes \"{target}\" from its sibling {target_top}/")
    return found


def self_test():
    """The check must catch what it is for; a check that finds nothing checks nothing."""
    cases = [
        ("engine/a.cpp", '#include "commands/HDCom.h"\n', 1),
        ("support/b.h", "#include <QString>\n", 1),
        ("platform/os/c.cpp", '#include "support/hserr2.h"\n', 1),
        ("platform/gdi/d.cpp", "#include <QtGui/QImage>\n", 1),
        ("forms/e.cpp", '#include "forms/win/F.h"\n', 1),
        ("commands/f.cpp", '#include "engine/HDUSE.h"\n#include "support/hserr2.h"\n#include <vector>\n', 0),
        ("commands/win/g.cpp", '#include <QWidget>\n#include "commands/HDCom.h"\n#include "platform/qt/VxForm.h"\n', 0),
        ("programs/vendrix/main.cpp", '#include "commands/win/HAMain2.h"\n', 0),
        ("engine/h.cpp", "// #include is named here, #include <QString> too, but not at a line start\n", 0),
        ("map/i.cpp", '#include "charts/ChartIni.h"\n', 1),
        ("map/win/j.cpp", '#include "chartapp/ChartRun.h"\n#include "charts/win/PBar3.h"\n', 2),
        ("charts/k.h", '#include "map/MP_ini.h"\n', 1),
        ("chartapp/l.cpp", '#include "map/MapContext.h"\n', 1),
        ("map/m.cpp", '#include "support/ChartIni.h"\n#include "map/MP_ini.h"\n', 0),
        ("charts/win/n.cpp", '#include "chartapp/ChartRun.h"\n#include "support/ChartParams.h"\n', 0),
    ]
    bad = 0
    for rel, text, want in cases:
        got = len(problems_in(rel, text))
        if got != want:
            print(f"self-test: {rel}: {got} problems, expected {want}")
            bad += 1
    return 1 if bad else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = []
    checked = 0
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIPPED_TOPS and not d.startswith("build")]
            continue
        for name in filenames:
            if not name.endswith((".cpp", ".cc", ".h", ".hpp")):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
            with open(os.path.join(dirpath, name), encoding="latin-1") as f:
                found += problems_in(rel, f.read())
            checked += 1
    for p in found:
        print(p)
    if checked == 0:
        print("no source files found under " + root)
        return 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
