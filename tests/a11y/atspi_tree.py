"""Reads the running korvane's accessibility tree over AT-SPI: the walk, the counts and the
look-ups the screen-reader test is built on."""
import collections
import subprocess
import time

import pyatspi
from gi.repository import GLib

# Roles a person acts on or reads a value from; the rest are containers and text.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "slider", "spin button",
    "list item", "table cell", "text", "entry", "combo box", "menu item", "page tab", "link",
    "scroll bar", "dial", "password text",
}


def find_app(name="korvane", attempts=300):
    """The application called `name` on the bus (waits up to about 30 s for it)."""
    for _ in range(attempts):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    raise RuntimeError(f"no application called {name!r} on the accessibility bus")


class Node:
    """One object as read once: role, name, description, states, value, actions."""

    def __init__(self, acc, depth):
        self.acc = acc
        self.depth = depth
        self.role = acc.getRoleName()
        self.name = acc.name or ""
        self.description = acc.description or ""
        state = acc.getState()
        self.showing = state.contains(pyatspi.STATE_SHOWING)
        self.states = {pyatspi.stateToString(s) for s in state.getStates()}
        self.value = None
        self.actions = []
        try:
            self.value = acc.queryValue().currentValue
        except NotImplementedError:
            pass
        try:
            action = acc.queryAction()
            self.actions = [action.getName(i).lower() for i in range(action.nActions)]
        except NotImplementedError:
            pass

    def __repr__(self):
        return f"{self.role} {self.name!r}"


def walk(root, showing_only=True):
    """Every object under `root` (depth first); with `showing_only`, hidden branches are left out.
    Objects that go away while they are read (a screen fading out) are left out too."""
    nodes = []

    def visit(acc, depth):
        try:
            node = Node(acc, depth)
            count = acc.childCount
        except GLib.GError:
            return
        if showing_only and depth > 0 and not node.showing:
            return
        nodes.append(node)
        for i in range(count):
            try:
                child = acc.getChildAtIndex(i)
            except GLib.GError:
                continue
            if child is not None:
                visit(child, depth + 1)

    visit(root, 0)
    return nodes


def counts(nodes):
    """Named controls, unnamed controls, unnamed objects of any role, and objects per role."""
    roles = collections.Counter(n.role for n in nodes)
    controls = [n for n in nodes if n.role in CONTROL_ROLES]
    return {
        "objects": len(nodes),
        "named controls": sum(1 for n in controls if n.name.strip()),
        "unnamed controls": sum(1 for n in controls if not n.name.strip()),
        "unnamed objects": sum(1 for n in nodes if not n.name.strip()),
        "roles": dict(sorted(roles.items(), key=lambda kv: -kv[1])),
    }


def find(nodes, role=None, name=None, prefix=None):
    """The nodes of `role` (any with None) named `name` exactly or starting with `prefix`."""
    found = []
    for n in nodes:
        if role is not None and n.role != role:
            continue
        if name is not None and n.name != name:
            continue
        if prefix is not None and not n.name.startswith(prefix):
            continue
        found.append(n)
    return found


def has_state(node, state):
    return node is not None and state in node.states


def press(node, action="press"):
    acc = node.acc.queryAction()
    for i in range(acc.nActions):
        if acc.getName(i).lower() == action:
            acc.doAction(i)
            return
    raise AssertionError(f"{node} has no {action!r} action (has {node.actions})")


def mpris_status():
    out = subprocess.run(["playerctl", "-p", "korvane", "status"], capture_output=True,
                         text=True, check=False)
    return out.stdout.strip()


def pump():
    """Delivers the events that came in (name changes the program sent)."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


class Announcements:
    """What the program announced: the names its notification objects were given, in order."""

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self._changed,
                                               "object:property-change:accessible-name")

    def _changed(self, event):
        try:
            if event.source.getRoleName() == "notification" and event.source.name:
                self.heard.append(event.source.name)
        except Exception:  # the object may be gone already
            pass


def wait_until(predicate, attempts=300, pause=0.1):
    """Polls `predicate` until it holds (about 30 s at most); True when it did."""
    for _ in range(attempts):
        pump()
        if predicate():
            return True
        time.sleep(pause)
    return False


def mpris_title():
    out = subprocess.run(["playerctl", "-p", "korvane", "metadata", "xesam:title"],
                         capture_output=True, text=True, check=False)
    return out.stdout.strip()
