/*
 * Creates a KeyboardShortcutView for a host and copies its three actions into it; updateView only
 * reassigns the functions.
 */
#include "views/menubar/KeyboardShortcutHandler.h"

#include "views/menubar/KeyboardShortcutView.h"

KeyboardShortcutView* KeyboardShortcutHandler::makeView(QWidget* host) const
{
    auto* view = new KeyboardShortcutView(host);
    updateView(view);
    // Under every sibling, so it never covers the host's content.
    view->lower();
    return view;
}

void KeyboardShortcutHandler::updateView(QWidget* view) const
{
    if (auto* shortcuts = qobject_cast<KeyboardShortcutView*>(view)) {
        shortcuts->onCmdJ = onCmdJ;
        shortcuts->onCmdComma = onCmdComma;
        shortcuts->onCmdQ = onCmdQ;
    }
}
