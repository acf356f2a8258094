#!/usr/bin/env python3
"""Prints, as JSON, every accessible object of the named application (any letter case) whose name begins with
"Calc ": its name, role, text (when it offers the text interface) and description."""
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


found = []
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and (app.name or "").lower() == sys.argv[1].lower():
        walk(app, found)
print(json.dumps(found))
