#!/usr/bin/python3
"""Listens to one process on the AT-SPI bus as Orca 43 listens to every program.

    atspi-orca-listener.py PID

Registers for the events Orca's default script registers for, and reads of
each event of the process what Orca's event manager reads before it decides
whether to present the event: the source's role, name and states, and of a
child added or removed its states, role and name. Reading goes through the
client library's cache, as Orca's does, so what the process must answer is
what it would answer Orca. Nothing is presented and the focus is never moved.

Prints {"ready": true} once the process has heard of the listeners (a call
it answered after they were registered), then {"probe": true, "events": N}
each time it hears the test's probe (an object named "reader probe" told as
showing): by then it has read every event the process sent before the probe,
N the events of the process heard so far. Runs until it is ended; prints
{"ready": false} when the process is not on the bus.
"""

import importlib.util
import json
import os
import sys

import pyatspi
from gi.repository import GLib

_spec = importlib.util.spec_from_file_location(
    "atspi_tree", os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi-tree.py"))
atspi_tree = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(atspi_tree)

# Orca's default script's listeners, but for the mouse's buttons (a device
# listener, not an event of the process).
EVENTS = (
    "focus:",
    "document:reload",
    "document:load-complete",
    "document:load-stopped",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:text-caret-moved",
    "object:text-changed:delete",
    "object:text-changed:insert",
    "object:active-descendant-changed",
    "object:children-changed:add",
    "object:children-changed:remove",
    "object:state-changed:active",
    "object:state-changed:busy",
    "object:state-changed:focused",
    "object:state-changed:showing",
    "object:state-changed:checked",
    "object:state-changed:pressed",
    "object:state-changed:indeterminate",
    "object:state-changed:expanded",
    "object:state-changed:selected",
    "object:state-changed:sensitive",
    "object:text-attributes-changed",
    "object:text-selection-changed",
    "object:selection-changed",
    "object:property-change:accessible-value",
    "object:value-changed",
    "object:column-reordered",
    "object:row-reordered",
    "window:activate",
    "window:deactivate",
    "window:create",
    "window:destroy",
)

PROBE = "reader probe"


def main():
    pid = int(sys.argv[1])
    app = atspi_tree.application(pid)
    if app is None:
        print(json.dumps({"ready": False}), flush=True)
        return 1
    heard = 0

    def read(event):
        nonlocal heard
        try:
            if event.source.get_process_id() != pid:
                return
            # Orca's event manager names the source in its log line.
            str(event.source)
            if event.source.name == PROBE:
                print(json.dumps({"probe": True, "events": heard}), flush=True)
                return
            heard += 1
            event.source.getState()
            event.source.getRole()
            child = event.any_data
            if event.type.startswith("object:children-changed") and isinstance(child, pyatspi.Accessible):
                child.getState()
                child.getRole()
                child.name
        except Exception:  # an object that went away meanwhile, as Orca takes it
            return

    pyatspi.Registry.registerEventListener(read, *EVENTS)

    def listening():
        # A call answered by the process: it has heard of the listeners by
        # then, and sends their events.
        app.name
        print(json.dumps({"ready": True}), flush=True)
        return False

    GLib.idle_add(listening)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
