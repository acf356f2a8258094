#!/usr/bin/env python3
"""Runs Orca for a test: orca_session.py PREFS_DIR LOG_FILE.

Orca's debug log gets every line as it is written, and Orca speaks to no speech server: its
"SPEECH OUTPUT:" lines are what it would say. It runs beside any other Orca of the same user
(on another display and D-Bus session) instead of refusing to start."""
import os
import runpy
import sys

prefs, log = sys.argv[1], sys.argv[2]
os.makedirs(prefs, exist_ok=True)
# Orca loads this from its settings folder once its debug log is open.
with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
    f.write("""import orca.debug
import orca.speech

if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)


class _Silent:
    def __getattr__(self, name):
        return lambda *args, **kwargs: None


def _init():
    orca.speech._speechserver = _Silent()


orca.speech.init = _init
""")

launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
launcher["main"].__globals__["otherOrcas"] = lambda: []
# Keeps its own name, so that no other Orca of the user counts or replaces this one.
launcher["main"].__globals__["setProcessName"] = lambda name: None
sys.argv = ["orca", "--disable", "braille", "--user-prefs", prefs, "--debug-file", log]
sys.exit(launcher["main"]())
