#pragma once

#include "shell/ShellHooks.h"

#include <QObject>
#include <QPointer>

#include <functional>

class MenuBarPopoverCoordinator;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tray item: the app's "menu-bar item". A click opens the menu-bar
// window, a frameless window anchored at the icon, whose open state follows
// the app's MenuBarPopoverCoordinator both ways; the context menu offers the same ways
// in for tray hosts that only show menus. Without a tray host it says so once
// and stays out of the way (a second launch brings the app forward).
class MenuBarExtra : public QObject
{
    Q_OBJECT

public:
    // The builder makes the menu-bar window's content; without one a click
    // opens the main window.
    MenuBarExtra(MenuBarPopoverCoordinator& coordinator, MenuBarActions actions,
                 std::function<QWidget*(const MenuBarActions&)> contentBuilder, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    bool isTrayAvailable() const { return m_tray != nullptr; }
    QWidget* popup() const { return m_popup; }

private:
    void setPresented(bool presented);
    void showPopup();

    MenuBarPopoverCoordinator& m_coordinator;
    MenuBarActions m_actions;
    std::function<QWidget*(const MenuBarActions&)> m_contentBuilder;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<QWidget> m_popup;
};
