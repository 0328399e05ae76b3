"""The running korvane through AT-SPI alone, as a screen reader reads and drives it: each
screen's controls against a table of roles, names and states, none unnamed; Play pressed through
its action (the playing state seen over MPRIS); a block selected and its groove changed through
the groove wheel's value; the tempo set by number; the mixer and the genre browser opened and
closed by their buttons; the track saved under a title through the save panel's fields.
Run by run_under_bus.sh, which starts the program and the bus."""
import sys

import atspi_tree as at

BUTTON = {"push button", "toggle button"}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def tree():
    return at.walk(app)


def wait_for(describe, predicate):
    """Polls the tree until `predicate(nodes)` gives something; returns it (or None, failing)."""
    found = [None]

    def probe():
        found[0] = predicate(tree())
        return bool(found[0])

    at.wait_until(probe, attempts=200)
    check(found[0], f"waited in vain for {describe}")
    return found[0]


def one(nodes, roles, name=None, prefix=None):
    for n in nodes:
        if n.role in roles and (name is None or n.name == name) and (
                prefix is None or n.name.startswith(prefix)):
            return n
    return None


def check_screen(screen, nodes, table):
    """Every (roles, name or prefix, states) row of `table` is showing, and no control lacks a
    name."""
    for roles, name, states in table:
        exact = name if not name.endswith("…") else None
        prefix = name[:-1] if name.endswith("…") else None
        node = one(nodes, roles, exact, prefix)
        if check(node, f"{screen}: no {'/'.join(sorted(roles))} named {name!r}"):
            for state in states:
                check(state in node.states, f"{screen}: {node} is not {state} ({node.states})")
    unnamed = [n for n in nodes if n.role in at.CONTROL_ROLES and not n.name.strip()]
    check(not unnamed, f"{screen}: unnamed controls {unnamed[:5]}")
    print(f"{screen}: {at.counts(nodes)}")


app = at.find_app()
announcements = at.Announcements()

# ---- the editor ----
nodes = wait_for("the Play button", lambda ns: one(ns, BUTTON, "Play"))
nodes = tree()
check_screen("editor", nodes, [
    (BUTTON, "Play", {"sensitive", "showing"}),
    (BUTTON, "Back to the start", {"sensitive"}),
    (BUTTON, "Edit the blocks", {"sensitive"}),
    (BUTTON, "Mixer", {"sensitive"}),
    (BUTTON, "Genres and styles", {"sensitive"}),
    (BUTTON, "File menu: new, save, open, share", {"sensitive"}),
    ({"slider"}, "Tempo …", {"sensitive"}),
    ({"list item"}, "Block 1 of …", set()),
    ({"button", "push button"}, "Bar 1…", set()),
])

# Play through its action: MPRIS says Playing, the button reads Pause, and it was announced.
at.press(one(nodes, BUTTON, "Play"))
check(at.wait_until(lambda: at.mpris_status() == "Playing"), "Play did not start playing")
wait_for("the Pause button", lambda ns: one(ns, BUTTON, "Pause"))
check(at.wait_until(lambda: any("Playing" in h for h in announcements.heard)),
      f"playing was not announced (heard {announcements.heard})")
at.press(one(tree(), BUTTON, "Pause"))
check(at.wait_until(lambda: at.mpris_status() == "Paused"), "Pause did not stop playing")
check(at.wait_until(lambda: any("Paused" in h for h in announcements.heard)),
      f"pausing was not announced (heard {announcements.heard})")

# ---- edit mode: a block selected, its groove changed by the wheel's value ----
at.press(one(tree(), BUTTON, "Edit the blocks"))
nodes = wait_for("the groove wheel", lambda ns: one(ns, {"spin button"}, "Groove") and ns)
check_screen("edit mode", nodes, [
    (BUTTON, "Edit the blocks", {"checked"}),
    ({"spin button"}, "Groove", {"sensitive"}),
    ({"spin button"}, "Block type", set()),
    ({"list item"}, "Block 1 of …", {"selectable"}),
])
block = one(nodes, {"list item"}, prefix="Block 1 of")
at.press(block)
wait_for("block 1 selected",
         lambda ns: one(ns, {"list item"}, prefix="Block 1 of") if
         at.has_state(one(ns, {"list item"}, prefix="Block 1 of"), "selected") else None)
groove = one(tree(), {"spin button"}, "Groove")
before = int(groove.value)
after = (before + 1) % 3
groove.acc.queryValue().currentValue = after
letter = "ABC"[after]
wait_for(f"block 1 in groove {letter}",
         lambda ns: one(ns, {"list item"}, prefix=f"Block 1 of") if
         f"groove {letter}" in getattr(one(ns, {"list item"}, prefix="Block 1 of"), "name", "")
         else None)

# ... and its block type turned to a fill.
kind = one(tree(), {"spin button"}, "Block type")
kind.acc.queryValue().currentValue = 1
wait_for("block 1 a fill",
         lambda ns: one(ns, {"list item"}, prefix="Block 1 of") if
         "fill" in getattr(one(ns, {"list item"}, prefix="Block 1 of"), "name", "") else None)

at.press(one(tree(), BUTTON, "Edit the blocks"))
wait_for("play mode", lambda ns: one(ns, BUTTON, "Edit the blocks") if not
         at.has_state(one(ns, BUTTON, "Edit the blocks"), "checked") else None)

# ---- the tempo, by number ----
tempo = one(tree(), {"slider"}, prefix="Tempo ")
bpm = int(tempo.value)
tempo.acc.queryValue().currentValue = bpm + 5
wait_for(f"Tempo {bpm + 5} BPM", lambda ns: one(ns, {"slider"}, f"Tempo {bpm + 5} BPM"))

# ---- the mixer ----
at.press(one(tree(), BUTTON, "Mixer"))
nodes = wait_for("the mixer's faders", lambda ns: one(ns, {"slider"}, prefix="") and
                 one(ns, BUTTON, "Back to the editor") and ns)
check_screen("mixer", nodes, [
    (BUTTON, "Back to the editor", {"sensitive"}),
    (BUTTON, "Metronome", {"sensitive"}),
    ({"slider"}, "…", set()),
])
faders = [n for n in nodes if n.role == "slider" and n.name.endswith(" level")]
check(len(faders) >= 2, f"mixer: faders {faders}")
mutes = [n for n in nodes if n.role in BUTTON and n.name.startswith("Mute ")]
check(len(mutes) == len(faders), f"mixer: a mute per fader {mutes} {faders}")
at.press(one(nodes, BUTTON, "Back to the editor"))
wait_for("the editor again", lambda ns: one(ns, BUTTON, "Play"))

# ---- the genre browser: a sub-genre picked ----
at.press(one(tree(), BUTTON, "Genres and styles"))
nodes = wait_for("the sub-genres", lambda ns: one(ns, {"list"}, "Sub-genres") and ns)
check_screen("genre browser", nodes, [
    ({"list"}, "Sub-genres", set()),
    ({"heading"}, "…", set()),
    ({"list item"}, "…", {"selectable"}),
    (BUTTON, "Back to the track", {"sensitive"}),
])
rows = [n for n in nodes if n.role == "list item"]
check(len(rows) >= 2, f"genre browser: rows {rows}")
if len(rows) >= 2:
    at.press(rows[1])
    wait_for("the second sub-genre selected",
             lambda ns: [n for n in ns if n.role == "list item"][1] if
             len([n for n in ns if n.role == "list item"]) > 1 and
             at.has_state([n for n in ns if n.role == "list item"][1], "selected") else None)
    wait_for("a style panel", lambda ns: one(ns, {"panel", "grouping"}, prefix="Style "))
at.press(one(tree(), BUTTON, "Back to the track"))
wait_for("the editor again", lambda ns: one(ns, BUTTON, "Play"))

# ---- saved under a title, through the file menu and the save panel's fields ----
at.press(one(tree(), BUTTON, "File menu: new, save, open, share"))
save = wait_for("the menu's Save", lambda ns: one(ns, BUTTON, "Save") or one(ns, BUTTON, "SAVE"))
if save:
    at.press(save)
    nodes = wait_for("the save panel", lambda ns: one(ns, {"text", "entry"}, "Track title") and ns)
    if nodes:
        for field, text in (("Track author", "Reader"), ("Track title", "Heard Song")):
            node = one(nodes, {"text", "entry"}, field)
            node.acc.queryEditableText().setTextContents(text)
        check_screen("save panel", nodes, [
            ({"label"}, "Save your track!", set()),
            ({"text"}, "Track author", {"editable"}),
            ({"text"}, "Track title", {"editable", "focusable"}),
            (BUTTON, "Save", {"sensitive"}),
        ])
        at.press(one(nodes, BUTTON, "Save"))
        check(at.wait_until(lambda: at.mpris_title() == "Heard Song"),
              f"the saved title is not on MPRIS ({at.mpris_title()!r})")

if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("AT-SPI walk: all screens read and driven")
