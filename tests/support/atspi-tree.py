#!/usr/bin/python3
"""Prints what a screen reader finds of one process on the AT-SPI bus, as JSON.

    atspi-tree.py PID            the process's windows and everything in them
    atspi-tree.py PID --text     the same as indented lines, to read by eye

Each object: role, name, states (the AT-SPI state names), actions and
children. Table cells are left out (they are the table's data, read by
column). Prints {"found": false} while the process is not on the bus.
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
    if role in ("table cell", "list item", "tree item") or depth >= MAX_DEPTH:
        return node
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            node["children"].append(describe(child, depth + 1))
    return node


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away while listed
            continue
    return None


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
    tree = describe(app, 0)
    if "--text" in sys.argv[2:]:
        print("\n".join(lines(tree)))
    else:
        print(json.dumps({"found": True, "application": tree}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
