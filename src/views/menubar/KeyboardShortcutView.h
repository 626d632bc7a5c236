#pragma once

#include <QWidget>

#include <functional>

class QKeyEvent;

// An invisible widget behind the menu-bar window's content. While its window
// is shown it watches every key press the application is about to deliver,
// in any of its windows, and turns Ctrl+J, Ctrl+, and Ctrl+Q into three
// actions, swallowing those keystrokes and letting every other one through.
//
// It matches on the key code: with Ctrl held the event's text is a control
// character, not the letter. It also claims the shortcut-override step that
// comes before a key press, so a focused text field or an application-wide
// action bound to the same keys never sees them first.
class KeyboardShortcutView : public QWidget
{
    Q_OBJECT

public:
    explicit KeyboardShortcutView(QWidget* parent = nullptr);
    ~KeyboardShortcutView() override;

    std::function<void()> onCmdJ;
    std::function<void()> onCmdComma;
    std::function<void()> onCmdQ;

    bool isMonitoring() const { return m_monitoring; }
    // How often the watch was installed; stays the same while it stays installed.
    int monitorInstallCount() const { return m_installCount; }

    enum class Shortcut { none, cmdJ, cmdComma, cmdQ };
    // Which of the three a key press is: Ctrl must be held, other modifiers may be.
    static Shortcut match(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void installMonitor();
    void removeMonitor();

    bool m_monitoring = false;
    int m_installCount = 0;
};
