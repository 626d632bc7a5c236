#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class AccessibilityMonitor;
class GestureRow;
class QLabel;
class ReaderNotice;
class TriggerManager;

// The first pane: whether the app may read input and selections, the two
// ways to get that, the lookup gesture, and whether its monitor is installed.
// It shows what the selection reader and the gesture manager last published.
class GeneralPane : public QWidget
{
    Q_OBJECT

public:
    GeneralPane(AccessibilityMonitor& accessibilityMonitor, TriggerManager& triggerManager,
                std::function<void()> openAccessibilitySettings, QWidget* parent = nullptr);

private:
    QWidget* buildPermissionSection();
    QWidget* buildGestureSection();
    void showPermission();
    // After either button: the permission as checked now, and what is still
    // missing when the check changed nothing.
    void showCheckOutcome();
    void showTriggerMethod();
    void showMonitorState();

    AccessibilityMonitor& m_accessibilityMonitor;
    TriggerManager& m_triggerManager;
    std::function<void()> m_openAccessibilitySettings;

    QWidget* m_granted = nullptr;
    QWidget* m_required = nullptr;
    QWidget* m_missingNotice = nullptr;
    QLabel* m_missingText = nullptr;
    ReaderNotice* m_missingSaid = nullptr;
    QList<GestureRow*> m_rows;
    QWidget* m_monitorActive = nullptr;
    QWidget* m_monitorInactive = nullptr;
};
