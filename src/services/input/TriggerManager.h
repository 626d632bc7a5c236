#pragma once

#include "platform/InputEvent.h"
#include "services/input/AccessibilityMonitor.h"
#include "services/input/DoubleTapRecognizer.h"
#include "services/input/SelectingClickRecognizer.h"
#include "utilities/AutoSelectDebouncer.h"
#include "utilities/TriggerMethod.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class GlobalInputMonitor;
class SelectionSource;

// Watches other applications for the lookup gesture the user chose and calls
// one activation handler when it is made. The automatic gesture hands the
// handler the selection its own check read; the chosen gestures carry no text,
// and the handler reads the selection afterwards.
class TriggerManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool monitorActive READ monitorActive NOTIFY monitorActiveChanged)

public:
    // The selection a gesture read, cleaned, or none when it read nothing.
    using ActivationHandler = std::function<void(const std::optional<QString>& selection)>;

    // Listens through the parts (none may be null; not owned).
    TriggerManager(GlobalInputMonitor* input, AccessibilityMonitor* reader, SelectionSource* source,
                   QObject* parent = nullptr);
    ~TriggerManager() override;

    bool monitorActive() const { return m_monitorActive; }
    TriggerMethod triggerMethod() const { return m_triggerMethod; }
    // Saves the choice and, when a handler is set, installs its monitors.
    void setTriggerMethod(TriggerMethod method);

    void setActivationHandler(ActivationHandler handler);
    void setupTriggers();
    void unregisterTriggers();

    // The selection captured when Alt last went down alone, trimmed, if it
    // came from the application now in front; taking it clears it. A gesture
    // made while that capture is being read reaches the handler after it.
    QString consumeOptionPreTriggerTextForFrontmostApp();

    // Runs the automatic gesture's check if its delay has passed on the
    // shared clock (the timer calls this; tests with a manual clock too).
    void runAutoSelectCheckIfDue();
    bool isAutoSelectCheckPending() const { return m_autoSelect.isPending(); }
    QString lastAutoLookupText() const { return m_autoSelect.lastAutoLookupText(); }

    // The gesture rules, on the modifiers of a click or a change of modifiers.
    static bool isShiftClick(ModifierFlags modifiers);
    static bool isOptionClick(ModifierFlags modifiers);
    static bool isOptionAloneDown(ModifierFlags modifiers);
    static bool blocksAutoSelect(ModifierFlags modifiers);

signals:
    void monitorActiveChanged(bool active);
    void triggerMethodChanged(TriggerMethod method);

private:
    void setupAutoSelect();
    void handleAutoSelectMouseUp(const InputEvent& event, bool canHaveSelected);
    void setupShiftClick();
    void setupOptionClick();
    void setupDoubleOption();
    void handOn();
    void setMonitorActive(bool active);
    void finishSetup(const QString& gestureName, int decisiveToken);

    GlobalInputMonitor& input() const;
    AccessibilityMonitor& reader() const;
    SelectionSource& source() const;

    GlobalInputMonitor* m_input;
    AccessibilityMonitor* m_reader;
    SelectionSource* m_source;

    bool m_monitorActive = false;
    TriggerMethod m_triggerMethod = TriggerMethod::autoSelect;
    int m_mouseMonitor = 0;
    int m_keyMonitor = 0;
    ActivationHandler m_activationHandler;
    ActivationHandler m_autoSelectHandler; // captured at the mouse-up
    SelectingClickRecognizer m_selectingClick;
    // Whether the last automatic mouse-up can have selected text.
    AccessibilityMonitor::CopyFallback m_autoSelectCopyFallback = AccessibilityMonitor::CopyFallback::allowed;
    AutoSelectDebouncer m_autoSelect;
    QTimer m_autoSelectTimer;
    DoubleTapRecognizer m_doubleTap;
    QString m_optionPreTriggerText;
    qint64 m_optionPreTriggerPID = 0;
    int m_optionCapturesRunning = 0; // reads started by Alt going down alone
    bool m_handOnAfterCapture = false;
};
