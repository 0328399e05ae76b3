"""Prints the counts of the running korvane's accessibility tree for each screen, opened by
keys: `atspi_dump.py WINDOW_ID` (an X window id for xdotool). For notes and reviews, not a
test."""
import json
import subprocess
import sys
import time

import atspi_tree

window = sys.argv[1]


def key(*keys):
    subprocess.run(["xdotool", "key", "--window", window, *keys], check=False,
                   stderr=subprocess.DEVNULL)
    time.sleep(1.0)


app = atspi_tree.find_app()
screens = [
    ("editor", []), ("edit mode", ["e"]), ("editor again", ["e"]), ("mixer", ["m"]),
    ("editor after mixer", ["Escape"]), ("help", ["F1"]), ("editor after help", ["Escape"]),
    ("gear settings", ["g"]), ("editor after gear", ["Escape"]), ("open panel", ["ctrl+o"]),
    ("editor after open", ["Escape"]),
]
for name, keys in screens:
    if keys:
        key(*keys)
    nodes = atspi_tree.walk(app)
    everything = atspi_tree.walk(app, showing_only=False)
    print(json.dumps({"screen": name, "showing": atspi_tree.counts(nodes),
                      "whole tree": atspi_tree.counts(everything)["objects"]}))
    if "-v" in sys.argv:
        for n in nodes:
            print("  " * n.depth + f"{n.role} {n.name!r} {sorted(n.states & {'checked', 'focused', 'selected', 'sensitive'})} {n.value if n.value is not None else ''}")
