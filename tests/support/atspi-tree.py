#!/usr/bin/python3
"""Prints what a screen reader finds of one process on the AT-SPI bus, as JSON.

    atspi-tree.py PID            the process's windows and everything in them
    atspi-tree.py PID --text     the same as indented lines, to read by eye
    atspi-tree.py PID --press NAME [--role ROLE]
                                 does the first action of the first showing
                                 object so named (and of that role), as a
                                 reader's command does

    atspi-tree.py PID --table NAME headers
                                 the column headers of the showing table so
                                 named, as its Table interface gives them
    atspi-tree.py PID --table NAME sort COLUMN EVENTS
                                 does the action of that column's header and
                                 waits for EVENTS description changes (or a
                                 minute): the events, then the headers
    atspi-tree.py PID --table NAME press ROW COLUMN [ROLE]
                                 does the first action of that cell; with a
                                 ROLE, waits for an object of that role to take
                                 the focus (or a minute) and gives it
    atspi-tree.py PID --focus-until ROLE
                                 prints {"listening": true} once it hears the
                                 process's focus changes, then every object
                                 that takes the focus until one of that role
                                 does (or a minute is up)

Each object: role, name, description, states (the AT-SPI state names),
actions, the key bindings of its actions that have one (keys) and children;
a combo box also its text (the value a reader speaks). Table
cells are left out (they are the table's data, read by column). Prints
{"found": false} while the process is not on the bus.
"""

import json
import sys

import pyatspi
from gi.repository import GLib

# A cut against a tree that answers without end (an object its own child).
MAX_DEPTH = 60

# The client library gives a process it has known for 15 seconds 800 ms to
# answer, then takes it for gone: a reader that has listened that long raises
# on, or silently drops the event of, a process a busy machine starves for
# a second. Every reader here loads this module and waits as long as its
# caller does; the caller ends a reader that outlives its own wait.
pyatspi.setTimeout(60000, 60000)


def describe(accessible, depth):
    role = accessible.getRoleName()
    states = sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())
    node = {
        "role": role,
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": states,
        "actions": [],
        "keys": [],
        "children": [],
    }
    try:
        action = accessible.queryAction()
        node["actions"] = [action.getName(i) for i in range(action.nActions)]
        node["keys"] = [key for key in (action.getKeyBinding(i) for i in range(action.nActions)) if key]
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


def find_table(accessible, name, depth=0):
    if depth >= MAX_DEPTH or not accessible.getState().contains(pyatspi.STATE_SHOWING):
        return None
    if accessible.getRoleName() == "table" and accessible.name == name:
        return accessible
    if accessible.getRoleName() in ("table cell", "list item", "tree item"):
        return None
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        found = find_table(child, name, depth + 1) if child is not None else None
        if found is not None:
            return found
    return None


def brief(accessible):
    node = describe(accessible, MAX_DEPTH)
    node["description"] = accessible.description or ""
    del node["children"]
    return node


def headers(table):
    cells = table.queryTable()
    return [brief(cells.getColumnHeader(column)) for column in range(cells.nColumns)]


def do_first_action(accessible):
    action = accessible.queryAction()
    return action.nActions > 0 and bool(action.doAction(0))


# Runs act inside the event loop and gathers the events of kind that keep
# returns something for, until enough(events) holds or a minute is up.
def gather(kind, keep, act, enough):
    events = []
    done = {"acted": False}

    def heard(event):
        kept = keep(event)
        if kept is not None:
            events.append(kept)
            if enough(events):
                pyatspi.Registry.stop()

    def start():
        done["acted"] = act()
        if not done["acted"] or enough(events):
            pyatspi.Registry.stop()
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(heard, kind)
    GLib.idle_add(start)
    GLib.timeout_add_seconds(60, give_up)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, kind)
    return done["acted"], events


# The process read: the bus carries every application's events, and other
# tests' processes may share it.
OWN_PID = None


def ours(event):
    # An object gone by the time it is read still names its sender.
    for pid in (lambda: event.source.get_process_id(), lambda: event.sender.get_process_id()):
        try:
            return pid() == OWN_PID
        except Exception:
            pass
    return True


def focused_now(event):
    if event.detail1 != 1 or not ours(event):
        return None
    try:
        return brief(event.source)
    except Exception:  # gone by the time it is read
        return {"role": "", "name": "", "states": [], "actions": [], "description": ""}


def on_table(table, command):
    if command[0] == "headers":
        return {"headers": headers(table)}
    if command[0] == "sort":
        column, wanted = int(command[1]), int(command[2])
        header = table.queryTable().getColumnHeader(column)
        acted, events = gather(
            "object:property-change:accessible-description",
            lambda event: {"name": event.source.name, "description": event.source.description or ""}
            if ours(event) and "column header" in event.source.getRoleName() else None,
            lambda: do_first_action(header),
            lambda events: len(events) >= wanted)
        return {"acted": acted, "events": events, "headers": headers(table)}
    if command[0] == "press":
        cell = table.queryTable().getAccessibleAt(int(command[1]), int(command[2]))
        role = command[3] if len(command) > 3 else None
        acted, events = gather(
            "object:state-changed:focused",
            focused_now,
            lambda: do_first_action(cell),
            lambda events: role is None or any(event["role"] == role for event in events))
        focused = [event for event in events if event["role"] == role]
        return {"acted": acted, "cell": brief(cell), "focused": focused[0] if focused else None}
    raise SystemExit("unknown table command: " + " ".join(command))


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
    global OWN_PID
    pid = int(sys.argv[1])
    OWN_PID = pid
    app = application(pid)
    if app is None:
        print(json.dumps({"found": False}))
        return 0
    if "--focus-until" in sys.argv[2:]:
        role = sys.argv[sys.argv.index("--focus-until") + 1]

        def listening():
            # A call answered by the process: it has heard of this listener
            # by then, and tells its focus changes from here on.
            app.name
            print(json.dumps({"listening": True}), flush=True)
            return True

        _, events = gather("object:state-changed:focused", focused_now, listening,
                           lambda events: any(event["role"] == role for event in events))
        print(json.dumps({"found": True, "focused": events}))
        return 0
    if "--table" in sys.argv[2:]:
        at = sys.argv.index("--table")
        table = None
        for index in range(app.childCount):
            table = table or find_table(app.getChildAtIndex(index), sys.argv[at + 1])
        answer = on_table(table, sys.argv[at + 2:]) if table is not None else {"table": False}
        answer["found"] = True
        print(json.dumps(answer))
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
