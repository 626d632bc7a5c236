#pragma once

#include <QPoint>

// Xlib's own names, declared as Xlib does, so this header needs no Xlib
// include (its macros break Qt headers included after it).
typedef struct _XDisplay Display;
typedef unsigned long KeySym;

// Input injected through the X server's XTEST extension, as a person's keys
// and clicks would arrive, each followed by a short settle so the server and
// the event loop have passed it on.
namespace XTestInput {
// Flushes the requests made so far and lets the event loop run for `ms`.
void settle(Display* display, int ms = 30);
void key(Display* display, KeySym sym, bool press);
// A left click: the pointer moves there, then the button goes down and up.
void click(Display* display, QPoint at);
} // namespace XTestInput
