#!/usr/bin/python3
"""Prints every object of a process that takes the keyboard focus, as a
screen reader hears of it on the AT-SPI bus.

    atspi-focus.py PID

Prints {"listening": true} once the process has heard of the listener (or
{"listening": false} when the process is not on the bus), then one JSON line
per object that takes the focus: its role, name and states, and "there":
false when the object could not be read any more (a reader has nothing to
say of an object that went away), and {"probe": true} when the test
process's probe is told as showing (it sends events once it has heard of
the listener). Runs until it is ended.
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


def main():
    pid = int(sys.argv[1])
    app = atspi_tree.application(pid)
    if app is None:
        print(json.dumps({"listening": False}), flush=True)
        return 1

    def heard(event):
        if event.detail1 != 1:
            return
        try:
            if event.source.get_process_id() != pid:
                return
            line = {
                "role": event.source.getRoleName(),
                "name": event.source.name or "",
                "states": sorted(pyatspi.stateToString(s) for s in event.source.getState().getStates()),
                "there": True,
            }
        except Exception as error:  # gone by the time it is read
            print("focus on an object gone: %r (%s)" % (error, event), file=sys.stderr, flush=True)
            line = {"role": "", "name": "", "states": [], "there": False}
        print(json.dumps(line), flush=True)

    def listening():
        # A call answered by the process: it has heard of this listener by
        # then, and tells its focus changes from here on.
        app.name
        print(json.dumps({"listening": True}), flush=True)
        return False

    def probe(event):
        try:
            if event.detail1 == 1 and event.source.name == "reader probe":
                print(json.dumps({"probe": True}), flush=True)
        except Exception:  # gone by the time it is read
            pass

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(probe, "object:state-changed:showing")
    GLib.idle_add(listening)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
