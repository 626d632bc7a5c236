#pragma once

#include "platform/SimulatedCopy.h"

#include <QByteArray>
#include <QList>

class QIODevice;
typedef struct _XDisplay Display; // keeps Xlib's macros out of moc'd headers
union _XEvent;

// An X clipboard lives only as long as the client that owns it. When the app
// ends holding the user's content (put back after a copy), a small process of
// the app's own takes that content over and serves it until someone copies
// something new, so the clipboard after the app is the one the user had.
namespace X11ClipboardKeeper {
// The one argument that starts the app's binary as the keeper.
inline constexpr char argument[] = "--keep-clipboard";

// What the keeper reads on its standard input: the content, and the window
// that holds it now (the keeper takes over only while that one still does).
QByteArray encode(const QList<ClipboardSnapshot::Item>& items, unsigned long fromWindow);

// The keeper itself: reads `input`, takes the clipboard over and serves it
// until another client takes it or the X server goes. Returns the exit status.
int run(QIODevice& input);

// Answers one SelectionRequest for the clipboard with the given content.
void answer(Display* display, const union _XEvent& request, const QList<ClipboardSnapshot::Item>& items);
} // namespace X11ClipboardKeeper
