#!/usr/bin/env python3
"""Prints, as JSON, what AT-SPI shows of the named application (any letter case).
"calcs" (the default): every accessible object whose name begins with "Calc ": its name, role, text (when it
offers the text interface) and description.
"windows": every top-level window: its name, whether it is the main window (any but "Keypad") and whether it is
active."""
import json
import sys

import pyatspi


def walk(acc, found, depth=0):
    if acc is None or depth > 40:
        return
    try:
        name, role = acc.name or "", acc.getRoleName()
        count = acc.childCount
    except Exception:  # an object that went away while we looked
        return
    if name.startswith("Calc "):
        try:
            text = acc.queryText().getText(0, -1)
        except NotImplementedError:
            text = None
        found.append({"name": name, "role": role, "text": text, "description": acc.description or ""})
    for i in range(count):
        walk(acc.getChildAtIndex(i), found, depth + 1)


def windows(app, found):
    for i in range(app.childCount):
        try:
            w = app.getChildAtIndex(i)
            name = w.name or ""
            active = w.getState().contains(pyatspi.STATE_ACTIVE)
        except Exception:
            continue
        found.append({"name": name, "main": name != "Keypad", "active": active})


what = sys.argv[2] if len(sys.argv) > 2 else "calcs"
found = []
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and (app.name or "").lower() == sys.argv[1].lower():
        if what == "windows":
            windows(app, found)
        else:
            walk(app, found)
print(json.dumps(found))
