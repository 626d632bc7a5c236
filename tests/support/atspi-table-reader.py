#!/usr/bin/python3
"""What a screen reader hears of one table of a process while a test works it.

    atspi-table-reader.py PID TABLE

Finds the showing table so named, listens for the focus and for name changes
as a reader does, and prints one JSON line {"ready": true} once the process
knows of the listeners ({"ready": false} when there is no such table). Then
reads one command a line on standard input and answers each with one JSON
line:

    cell ROW COLUMN   the cell as the reader has it (role, name, states); the
                      reader keeps it and, as a reader does, reads it through
                      its own cache from then on
    heard MARK        once the process has given an object of its own the
                      description MARK (so everything it said before has come
                      in: its events arrive in the order it sent them), what
                      was heard up to then since the last "heard": every
                      object that took the focus, every name change, and
                      every alert or notification that came into sight
                      (what a reader speaks wherever the focus is); and of
                      each object that took the focus, whether it is still
                      there and where it is in the table

Ends at the end of its input.
"""

import importlib.util
import json
import os
import sys

import pyatspi
from gi.repository import GLib

# The tree reader's way to the process and to a table, shared.
_spec = importlib.util.spec_from_file_location(
    "atspi_tree", os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi-tree.py"))
atspi_tree = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(atspi_tree)

FOCUS = "object:state-changed:focused"
NAME = "object:property-change:accessible-name"
SHOWING = "object:state-changed:showing"
SPOKEN_ROLES = ("alert", "notification")
DESCRIPTION = "object:property-change:accessible-description"


def say(answer):
    print(json.dumps(answer), flush=True)


def heard_object(accessible):
    states = sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())
    return {"role": accessible.getRoleName(), "name": accessible.name or "", "states": states}


class Reader:
    def __init__(self, pid, table):
        self.pid = pid
        self.table = table
        self.focused = []  # (what was heard, the object)
        self.names = []
        self.spoken = []
        self.pending = b""
        self.marks = {}  # a mark the process gave: how much had been heard by then
        self.awaited = None

    def listen(self, event):
        try:
            if event.source.get_process_id() != self.pid:
                return
            if event.type.startswith(FOCUS):
                if event.detail1 == 1:
                    self.focused.append((heard_object(event.source), event.source))
            elif event.type.startswith(NAME):
                self.names.append({"role": event.source.getRoleName(), "name": event.source.name or ""})
            elif event.type.startswith(SHOWING):
                if event.detail1 == 1 and event.source.getRoleName() in SPOKEN_ROLES:
                    self.spoken.append({"role": event.source.getRoleName(), "name": event.source.name or ""})
            elif event.type.startswith(DESCRIPTION):
                mark = event.source.description or ""
                self.marks[mark] = (len(self.focused), len(self.names), len(self.spoken))
                if mark == self.awaited:
                    self.report(mark)
        except Exception:  # an object that went away before it was read
            if event.type.startswith(FOCUS) and event.detail1 == 1:
                self.focused.append(({"role": "", "name": "", "states": []}, None))

    def place(self, accessible):
        # Asked of the process now, not of the reader's cache: an object the
        # process no longer has answers with an error.
        if accessible is None:
            return {"gone": True}
        try:
            accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            at = accessible.getIndexInParent()
            cells = self.table.queryTable()
            return {"gone": False, "row": cells.getRowAtIndex(at), "column": cells.getColumnAtIndex(at)}
        except Exception:
            return {"gone": True}

    def cell(self, row, column):
        cell = self.table.queryTable().getAccessibleAt(row, column)
        return heard_object(cell) if cell is not None else {"cell": False}

    def heard(self, mark):
        # Not a call's answer: a reader takes in events after the answers to
        # its calls. The mark is an event, behind those sent before it.
        if mark in self.marks:
            self.report(mark)
        else:
            self.awaited = mark

    def report(self, mark):
        self.awaited = None
        focus_count, name_count, spoken_count = self.marks.pop(mark)
        focused = []
        for heard, accessible in self.focused[:focus_count]:
            heard.update(self.place(accessible))
            focused.append(heard)
        say({"focused": focused, "names": self.names[:name_count], "spoken": self.spoken[:spoken_count]})
        self.focused = self.focused[focus_count:]
        self.names = self.names[name_count:]
        self.spoken = self.spoken[spoken_count:]
        self.marks = {other: (f - focus_count, n - name_count, s - spoken_count)
                      for other, (f, n, s) in self.marks.items()}

    def command(self, line):
        words = line.split()
        if not words:
            return
        if words[0] == "cell":
            say(self.cell(int(words[1]), int(words[2])))
        elif words[0] == "heard" and len(words) == 2:
            self.heard(words[1])
        else:
            say({"unknown": line})

    def input(self, fd, condition):
        data = os.read(fd, 4096)
        if not data:
            pyatspi.Registry.stop()
            return False
        self.pending += data
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            self.command(line.decode())
        return True


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    app = atspi_tree.application(pid)
    table = None
    if app is not None:
        for index in range(app.childCount):
            table = table or atspi_tree.find_table(app.getChildAtIndex(index), name)
    if table is None:
        say({"ready": False})
        return 1
    reader = Reader(pid, table)
    pyatspi.Registry.registerEventListener(reader.listen, FOCUS, NAME, DESCRIPTION, SHOWING)

    def ready():
        # Answered by the process after it has heard of the listeners.
        table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        say({"ready": True})
        GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, reader.input)
        return False

    GLib.idle_add(ready)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
