#pragma once

#include <QObject>

// Whether the tray's menu-bar window is open. The tray item and the window
// follow this flag both ways, so anything (the quit routine first) can close
// the window by clearing it.
class MenuBarPopoverCoordinator : public QObject
{
    Q_OBJECT

public:
    explicit MenuBarPopoverCoordinator(QObject* parent = nullptr);

    bool isMenuBarPresented() const { return m_isMenuBarPresented; }
    void setMenuBarPresented(bool presented);

signals:
    void isMenuBarPresentedChanged(bool presented);

private:
    bool m_isMenuBarPresented = false;
};
