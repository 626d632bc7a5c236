#pragma once

#include <QPoint>

class QWidget;

// The popup layer's entrances and exits. Widgets cannot be drawn half-gone
// after their state says they are gone, so an exit fades a snapshot of the
// widget, taken before it changes, while the widget itself is already hidden.
namespace WatchTransitions {
// Fades the widget in over the duration while it slides from `offset` away.
void enter(QWidget* widget, int durationMs, QPoint offset);
// A snapshot of the widget where it is, fading out over the duration; it
// takes no clicks and deletes itself at the end.
void leave(QWidget* widget, int durationMs);
} // namespace WatchTransitions
