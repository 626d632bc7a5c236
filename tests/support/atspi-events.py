#!/usr/bin/python3
"""Prints what a screen reader hears of one object of a process on the AT-SPI bus.

    atspi-events.py PID NAME ROLE
    atspi-events.py PID

Finds the first showing object so named and of that role, listens for the
events a reader speaks from (text, value, name, description, selection,
showing, selected, checked and focus changes), then gives that object the keyboard focus, as a reader's
command does. Prints one JSON line {"ready": true, "focused": ...,
"description": ...} once it listens, then one line per event of the
process: its type, the source's role, name and description, its first
detail and its data as text, and {"probe": true} for the test's probe. Runs until it is ended. Prints {"ready": false}
when there is no such object. Given only the process, it listens the same
without moving the focus anywhere (the user's application keeps it), and
prints {"ready": true} once the process has heard of it.

It reads as a screen reader does, through the client library's cache: a
name or description read once is read again only after the process told of
a change.
"""

import importlib.util
import json
import os
import sys

import pyatspi
from gi.repository import GLib

# The tree reader's way to the process, shared.
_spec = importlib.util.spec_from_file_location(
    "atspi_tree", os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi-tree.py"))
atspi_tree = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(atspi_tree)

EVENTS = (
    "object:text-changed",
    "object:property-change:accessible-value",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:selection-changed",
    "object:state-changed:showing",
    "object:state-changed:selected",
    "object:state-changed:checked",
    "object:state-changed:focused",
)

# The name of an object the test process tells as showing until this reader
# hears it: the process sends events only once it has heard of the listeners.
PROBE = "reader probe"


def find(accessible, name, role, depth=0):
    if depth >= atspi_tree.MAX_DEPTH or not accessible.getState().contains(pyatspi.STATE_SHOWING):
        return None
    if accessible.name == name and accessible.getRoleName() == role:
        return accessible
    if accessible.getRoleName() in ("table cell", "list item", "tree item"):
        return None
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            found = find(child, name, role, depth + 1)
            if found is not None:
                return found
    return None


def main():
    pid = int(sys.argv[1])
    name, role = (sys.argv[2], sys.argv[3]) if len(sys.argv) > 3 else (None, None)
    app = atspi_tree.application(pid)
    target = None
    if app is not None and name is not None:
        for index in range(app.childCount):
            target = find(app.getChildAtIndex(index), name, role)
            if target is not None:
                break
    if app is None or (name is not None and target is None):
        print(json.dumps({"ready": False}), flush=True)
        return 1

    # What comes before the first line (the focus given, say) is printed
    # after it, so a reader of the lines always finds that line first.
    early = [] if target is not None else None

    def heard(event):
        try:
            if event.source.get_process_id() != pid:
                return
            if event.source.name == PROBE:
                print(json.dumps({"probe": True}), flush=True)
                return
            line = {
                "type": event.type,
                "role": event.source.getRoleName(),
                "name": event.source.name or "",
                "description": event.source.description or "",
                "detail1": event.detail1,
                "data": "" if event.any_data is None else str(event.any_data),
            }
        except Exception:  # an object that went away meanwhile
            return
        if early is not None:
            early.append(line)
            return
        print(json.dumps(line), flush=True)

    pyatspi.Registry.registerEventListener(heard, *EVENTS)
    if target is None:
        def listening():
            # A call answered by the process: it has heard of the listeners
            # by then, and sends their events.
            app.name
            print(json.dumps({"ready": True}), flush=True)
            return False

        GLib.idle_add(listening)
        pyatspi.Registry.start()
        return 0
    # Asked of the process after the listeners are known: by its answer it
    # has heard of them, and sends their events.
    focused = bool(target.queryComponent().grabFocus())
    print(json.dumps({"ready": True, "focused": focused, "description": target.description or ""}), flush=True)
    for line in early:
        print(json.dumps(line), flush=True)
    early = None
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
