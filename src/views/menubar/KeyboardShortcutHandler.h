#pragma once

#include <functional>

class KeyboardShortcutView;
class QWidget;

// The three menu-bar shortcuts as a value: makes the invisible watching view
// for a host, and hands a live view newer actions without reinstalling its watch.
struct KeyboardShortcutHandler
{
    std::function<void()> onCmdJ;
    std::function<void()> onCmdComma;
    std::function<void()> onCmdQ;

    // A new view behind the host's content (no size, under every sibling).
    KeyboardShortcutView* makeView(QWidget* host) const;
    // Replaces the actions of a KeyboardShortcutView; any other widget is left alone.
    void updateView(QWidget* view) const;
};
