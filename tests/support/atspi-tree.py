#!/usr/bin/python3
"""Prints what a screen reader finds of one process on the AT-SPI bus, as JSON.

    atspi-tree.py PID            the process's windows and everything in them
    atspi-tree.py PID --text     the same as indented lines, to read by eye
    atspi-tree.py PID --press NAME [--role ROLE]
                                 does the first action of the first showing
                                 object so named (and of that role), as a
                                 reader's command does

Each object: role, name, states (the AT-SPI state names), actions and
children; a combo box also its text (the value a reader speaks). Table
cells are left out (they are the table's data, read by column). Prints
{"found": false} while the process is not on the bus.
"""

import json
import sys

import pyatspi

# A cut against a tree that answers without end (an object its own child).
MAX_DEPTH = 60


def describe(accessible, depth):
    role = accessible.getRoleName()
    states = sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())
    node = {
        "role": role,
        "name": accessible.name or "",
        "states": states,
        "actions": [],
        "children": [],
    }
    try:
        action = accessible.queryAction()
        node["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    if role == "combo box":
        try:
            text = accessible.queryText()
            node["text"] = text.getText(0, text.characterCount)
        except NotImplementedError:
            pass
    if role in ("table cell", "list item", "tree item") or depth >= MAX_DEPTH:
        return node
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            node["children"].append(describe(child, depth + 1))
    return node


def application(pid):
    # A process can be listed twice (a desktop theme that loads another
    # toolkit's bridge registers an empty second entry): the one with windows.
    desktop = pyatspi.Registry.getDesktop(0)
    found = None
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                if found is None or app.childCount > found.childCount:
                    found = app
        except Exception:  # an application that went away while listed
            continue
    return found


def press(accessible, name, role=None, depth=0):
    if depth >= MAX_DEPTH or not accessible.getState().contains(pyatspi.STATE_SHOWING):
        return False
    if accessible.name == name and (role is None or accessible.getRoleName() == role):
        try:
            action = accessible.queryAction()
            if action.nActions > 0:
                return bool(action.doAction(0))
        except NotImplementedError:
            pass
    if accessible.getRoleName() in ("table cell", "list item", "tree item"):
        return False
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None and press(child, name, role, depth + 1):
            return True
    return False


def lines(node, depth=0):
    text = "  " * depth + "[%s] %r" % (node["role"], node["name"])
    shown = [s for s in node["states"] if s in ("focused", "checked", "selected", "checkable", "focusable")]
    if shown:
        text += " {" + ",".join(shown) + "}"
    out = [text]
    for child in node["children"]:
        out.extend(lines(child, depth + 1))
    return out


def main():
    pid = int(sys.argv[1])
    app = application(pid)
    if app is None:
        print(json.dumps({"found": False}))
        return 0
    if "--press" in sys.argv[2:]:
        name = sys.argv[sys.argv.index("--press") + 1]
        role = sys.argv[sys.argv.index("--role") + 1] if "--role" in sys.argv else None
        pressed = any(press(app.getChildAtIndex(i), name, role) for i in range(app.childCount))
        print(json.dumps({"found": True, "pressed": pressed}))
        return 0
    tree = describe(app, 0)
    if "--text" in sys.argv[2:]:
        print("\n".join(lines(tree)))
    else:
        print(json.dumps({"found": True, "application": tree}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
