/*
 * Holds the menu-bar window's open flag, signalling only real changes.
 */
#include "shell/MenuBarPopoverCoordinator.h"

#include <QCoreApplication>

MenuBarPopoverCoordinator::MenuBarPopoverCoordinator(QObject* parent) : QObject(parent)
{
    // Gives the object the application's thread even when built elsewhere; with no application yet
    // it keeps the thread that built it.
    if (QCoreApplication::instance()) {
        moveToThread(QCoreApplication::instance()->thread());
    }
}

void MenuBarPopoverCoordinator::setMenuBarPresented(bool presented)
{
    if (m_isMenuBarPresented == presented) {
        return;
    }
    m_isMenuBarPresented = presented;
    emit isMenuBarPresentedChanged(presented);
}
