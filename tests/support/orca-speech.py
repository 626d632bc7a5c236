#!/usr/bin/python3
# Debian's Orca, run as its own launcher runs it, telling on standard output
# each string it speaks, one JSON object a line, as it speaks it:
#   {"said": "Screen reader on."}   a string it speaks
#   {"key": "tab"}                  a key it echoes as the user presses it
#   {"focus": "push button: Close"} the object it now takes the focus to be
#                                   on, "role: name", after what it spoke of it
#   {"error": "..."}                it could not start as a user's Orca does
# Everything else it or its libraries print goes to standard error.
#
# orca-speech.py PREFS_DIR
#
# The launcher itself is not used: it refuses to start while any Orca of the
# same user runs anywhere on the machine (it looks for processes named
# "orca"), which would keep test runs beside each other, or a developer's own
# reader, from running at once. This one keeps the process's own name, so no
# launcher finds it either.

import json
import os
import sys

# One line a string, written before the string goes to the speech server:
# a test waits on the line, never on a buffer's flush.
_out = os.fdopen(os.dup(sys.stdout.fileno()), "w", buffering=1, encoding="utf-8")
os.dup2(sys.stderr.fileno(), sys.stdout.fileno())


def _tell(kind, text):
    _out.write(json.dumps({kind: text}) + "\n")


try:
    import gi

    gi.require_version("Atk", "1.0")
    gi.require_version("Gdk", "3.0")
    from orca import orca, speech
except Exception as error:  # a missing package: say which, and end
    _tell("error", "Orca did not load: %s" % error)
    sys.exit(1)

_speak = speech._speak
_speakKeyEvent = speech.speakKeyEvent
_speakCharacter = speech.speakCharacter
_serverChecked = False


def _checkServer():
    # Orca speaks into its log alone when it found no speech server, and is
    # then quicker than a user's: the tests hear it through the real one.
    global _serverChecked
    if not _serverChecked:
        _serverChecked = True
        if speech._speechserver is None:
            _tell("error", "Orca found no speech server")


def _spoken(text, acss, interrupt):
    _checkServer()
    _tell("said", text)
    return _speak(text, acss, interrupt)


def _keyEchoed(event, acss=None):
    _tell("key", event.getKeyName())
    return _speakKeyEvent(event, acss)


def _characterSpoken(character, acss=None):
    _tell("said", character)
    return _speakCharacter(character, acss)


_setLocusOfFocus = orca.setLocusOfFocus


def _focusMoved(event, obj, notifyScript=True, force=False):
    # Told also where Orca says nothing of the new focus (an unnamed
    # object), so a test can follow the keyboard step by step.
    before = orca.orca_state.locusOfFocus
    result = _setLocusOfFocus(event, obj, notifyScript, force)
    now = orca.orca_state.locusOfFocus
    if now is not None and (now != before or force):
        try:
            _tell("focus", "%s: %s" % (now.getRoleName(), now.name))
        except Exception:  # gone meanwhile
            _tell("focus", "(gone)")
    return result


speech._speak = _spoken
speech.speakKeyEvent = _keyEchoed
speech.speakCharacter = _characterSpoken
orca.setLocusOfFocus = _focusMoved

manager = orca.getSettingsManager()
if not manager:
    _tell("error", "Orca has no settings manager")
    sys.exit(1)
manager.activate(sys.argv[1], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
