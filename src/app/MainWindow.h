#pragma once

#include "shell/MainWindowState.h"
#include "shell/ShellHooks.h"

#include <QWidget>

class AISwitch;
class MainWindowView;

// The top-level window that hosts the main window view. It reports its
// full-screen transitions and the quit shortcut to the app delegate; closing
// it only hides it (the app lives on in the tray).
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    MainWindow(MainWindowState& state, MainWindowCallbacks callbacks, TabContentBuilders builders, AISwitch& ai,
               QWidget* parent = nullptr);

    MainWindowView* view() const { return m_view; }
    // A work area smaller than the view's least size still gets the whole
    // window: the view gives way down to the given size.
    void limitMinimumSize(QSize most);

signals:
    void fullScreenChanged(bool fullScreen);
    // The window got its geometry after a full-screen change: the window
    // manager has carried the change out.
    void fullScreenTransitionFinished();
    void quitRequested();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MainWindowView* m_view = nullptr;
    bool m_fullScreen = false;
    bool m_fullScreenTransition = false;
};
