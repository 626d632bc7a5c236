/*
 * Installs global input monitors for the chosen lookup gesture and turns their events into calls
 * of the activation handler. setActivationHandler, setTriggerMethod with a handler set, or a
 * changed setting reach setupTriggers, which removes the old monitors through unregisterTriggers
 * and installs those of the gesture; finishSetup sets monitorActive from the returned token. The
 * automatic gesture passes releases through the click recognizer and the debouncer, then reads the
 * selection once the check is due and hands that text on. The other gestures go through handOn,
 * which queues the handler with no text and waits while an Alt-down capture is still being read.
 */
#include "services/input/TriggerManager.h"

#include "platform/GlobalInputMonitor.h"
#include "platform/SelectionSource.h"
#include "services/input/AccessibilityMonitor.h"
#include "utilities/Settings.h"
#include "utilities/Clock.h"
#include "utilities/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

TriggerManager::TriggerManager(GlobalInputMonitor* input, AccessibilityMonitor* reader, SelectionSource* source,
                               QObject* parent)
    : QObject(parent), m_input(input), m_reader(reader), m_source(source)
{
    // A stored value that does not parse, or none at all, falls back to the automatic gesture, as
    // the settings handler below does too.
    m_triggerMethod = TriggerMethods::fromStoredValue(Settings::shared().value(SettingsKeys::triggerMethod))
                          .value_or(TriggerMethod::autoSelect);
    // Whoever saves the choice (the preferences, the welcome flow), the
    // monitors follow it.
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        // setTriggerMethod sets m_triggerMethod before saving, so if its save raises this signal
        // the comparison below finds no difference and setup does not run twice.
        if (key != QLatin1String(SettingsKeys::triggerMethod.name)) {
            return;
        }
        const TriggerMethod saved =
            TriggerMethods::fromStoredValue(Settings::shared().value(SettingsKeys::triggerMethod))
                .value_or(TriggerMethod::autoSelect);
        if (saved != m_triggerMethod) {
            setTriggerMethod(saved);
        }
    });
    // Single-shot: each mouse-up restarts it with the debouncer's remaining time, and
    // runAutoSelectCheckIfDue rearms it while a check is still pending.
    m_autoSelectTimer.setSingleShot(true);
    m_autoSelectTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_autoSelectTimer, &QTimer::timeout, this, &TriggerManager::runAutoSelectCheckIfDue);
    Log::line(QStringLiteral("TriggerManager: Initialized with trigger method: ") +
              TriggerMethods::displayName(m_triggerMethod));
}

TriggerManager::~TriggerManager()
{
    // Each monitor callback also holds a QPointer, so an event arriving after destruction finds it
    // null and returns.
    unregisterTriggers();
}

GlobalInputMonitor& TriggerManager::input() const
{
    return *m_input;
}

AccessibilityMonitor& TriggerManager::reader() const
{
    return *m_reader;
}

SelectionSource& TriggerManager::source() const
{
    return *m_source;
}

bool TriggerManager::isShiftClick(ModifierFlags modifiers)
{
    // Shift must be held with Super, Alt and Control all up; flags other than these four are not
    // checked.
    return (modifiers & ModifierFlag::shift) &&
           !(modifiers & (ModifierFlag::super | ModifierFlag::alt | ModifierFlag::control));
}

bool TriggerManager::isOptionClick(ModifierFlags modifiers)
{
    return (modifiers & ModifierFlag::alt) &&
           !(modifiers & (ModifierFlag::super | ModifierFlag::shift | ModifierFlag::control));
}

bool TriggerManager::isOptionAloneDown(ModifierFlags modifiers)
{
    // The same test as an Alt click, applied to a change of modifiers instead of a press.
    return isOptionClick(modifiers);
}

bool TriggerManager::blocksAutoSelect(ModifierFlags modifiers)
{
    // Shift is left out on purpose: a Shift click can extend a selection, which the click
    // recognizer also treats as selecting.
    return modifiers & (ModifierFlag::control | ModifierFlag::alt | ModifierFlag::super);
}

void TriggerManager::setTriggerMethod(TriggerMethod method)
{
    m_triggerMethod = method;
    Settings::shared().setValue(SettingsKeys::triggerMethod, TriggerMethods::storedValue(method));
    emit triggerMethodChanged(method);
    // Without a handler the choice is only stored; setActivationHandler installs its monitors
    // later.
    if (m_activationHandler) {
        setupTriggers();
    }
}

void TriggerManager::setActivationHandler(ActivationHandler handler)
{
    Log::line(QStringLiteral("TriggerManager: setActivationHandler() called"));
    m_activationHandler = std::move(handler);
    setupTriggers();
}

void TriggerManager::setupTriggers()
{
    // Removal comes first, even with no handler set, so a switch of gesture never leaves the
    // previous monitors running.
    unregisterTriggers();
    if (!m_activationHandler) {
        Log::line(QStringLiteral("TriggerManager: WARNING - No activation handler set!"));
        return;
    }
    switch (m_triggerMethod) {
    case TriggerMethod::autoSelect:
        setupAutoSelect();
        break;
    case TriggerMethod::shiftClick:
        setupShiftClick();
        break;
    case TriggerMethod::optionClick:
        setupOptionClick();
        break;
    case TriggerMethod::doubleOption:
        setupDoubleOption();
        break;
    }
}

void TriggerManager::finishSetup(const QString& gestureName, int decisiveToken)
{
    // A token of 0 means the monitor was not created; for Alt+Click only the mouse monitor's token
    // decides, for double-tap the key monitor's.
    setMonitorActive(decisiveToken != 0);
    if (decisiveToken) {
        Log::line(QStringLiteral("TriggerManager: ✅ %1 monitor active").arg(gestureName));
    } else {
        Log::line(QStringLiteral("TriggerManager: ❌ Failed to create %1 monitor").arg(gestureName));
    }
}

void TriggerManager::setupAutoSelect()
{
    Log::line(QStringLiteral("TriggerManager: Setting up Auto on select"));
    QPointer<TriggerManager> self(this);
    // A fresh recognizer, so a press seen under an earlier setup cannot pair with this one's first
    // release.
    m_selectingClick.reset();
    // The presses too: they tell a drag or a double click from a plain click.
    m_mouseMonitor = input().addGlobalMonitor(InputEventMask::leftMouseDown | InputEventMask::leftMouseUp,
                                              [self](const InputEvent& event) {
                                                  if (!self) {
                                                      return;
                                                  }
                                                  // Presses are fed too, since the recognizer needs
                                                  // them; only releases go on to the auto-select
                                                  // check.
                                                  const bool selecting = self->m_selectingClick.handle(event);
                                                  if (event.type == InputEventType::leftMouseUp) {
                                                      self->handleAutoSelectMouseUp(event, selecting);
                                                  }
                                              });
    finishSetup(QStringLiteral("Auto on select"), m_mouseMonitor);
}

void TriggerManager::handleAutoSelectMouseUp(const InputEvent& event, bool canHaveSelected)
{
    // The monitor may still deliver after the gesture changed or before a handler exists; both
    // cases are ignored.
    if (m_triggerMethod != TriggerMethod::autoSelect || !m_activationHandler) {
        return;
    }
    const auto front = source().frontmostApplication();
    // Clicks in this application itself never start a lookup.
    if (front && front->pid == QCoreApplication::applicationPid()) {
        return;
    }
    if (blocksAutoSelect(event.modifiers)) {
        return;
    }
    // The handler current at this mouse-up is the one the later check calls, even if
    // setActivationHandler replaces it meanwhile.
    m_autoSelectHandler = m_activationHandler;
    // The check after a burst reads what its last mouse-up left.
    m_autoSelectCopyFallback = canHaveSelected ? AccessibilityMonitor::CopyFallback::allowed
                                               : AccessibilityMonitor::CopyFallback::notAfterPlainClick;
    const qint64 now = Clock::shared().monotonicMs();
    m_autoSelect.mouseUp(now);
    // QTimer::start restarts a timer already running, so the check waits for what the debouncer
    // reports as remaining after this mouse-up.
    m_autoSelectTimer.start(int(m_autoSelect.remainingMs(now)));
}

void TriggerManager::runAutoSelectCheckIfDue()
{
    const qint64 now = Clock::shared().monotonicMs();
    // When called before the delay has passed with no timer running, the pending check is rearmed
    // for at least 1 ms so it still runs.
    if (!m_autoSelect.takeDue(now)) {
        if (m_autoSelect.isPending() && !m_autoSelectTimer.isActive()) {
            m_autoSelectTimer.start(int(std::max<qint64>(1, m_autoSelect.remainingMs(now))));
        }
        return;
    }
    m_autoSelectTimer.stop();
    // The due check has been taken even when the gesture has changed, so it does not repeat.
    if (m_triggerMethod != TriggerMethod::autoSelect) {
        return;
    }
    const AccessibilityMonitor::CopyFallback copyFallback = m_autoSelectCopyFallback;
    reader().getCurrentSelectedText(
        this,
        [this](const QString& selected) {
            // The gesture may have been changed while the selection was read.
            if (m_triggerMethod != TriggerMethod::autoSelect) {
                return;
            }
            const QString text = cleanSelection(selected);
            // When acceptText refuses the text, the check ends without a lookup.
            if (!m_autoSelect.acceptText(text)) {
                return;
            }
            Log::line(QStringLiteral("TriggerManager: ✅✅✅ AUTO SELECT triggered for '%1'").arg(text));
            // The text read here is the lookup's: the selection is not read again.
            if (auto handler = m_autoSelectHandler) {
                handler(text);
            }
        },
        copyFallback);
}

void TriggerManager::setupShiftClick()
{
    Log::line(QStringLiteral("TriggerManager: Setting up Shift+Click detection"));
    QPointer<TriggerManager> self(this);
    // Shift+Click fires on the press, not on the release.
    m_mouseMonitor = input().addGlobalMonitor(InputEventMask::leftMouseDown, [self](const InputEvent& event) {
        if (self && isShiftClick(event.modifiers)) {
            Log::line(QStringLiteral("TriggerManager: ✅✅✅ SHIFT+CLICK DETECTED!"));
            self->handOn();
        }
    });
    finishSetup(QStringLiteral("Shift+Click"), m_mouseMonitor);
}

void TriggerManager::setupOptionClick()
{
    Log::line(QStringLiteral("TriggerManager: Setting up Alt+Click detection"));
    QPointer<TriggerManager> self(this);
    m_keyMonitor = input().addGlobalMonitor(InputEventMask::flagsChanged, [self](const InputEvent& event) {
        if (!self || !isOptionAloneDown(event.modifiers)) {
            return;
        }
        // Captured now, while the selection is surely still there: the click
        // that follows may clear it. The click's lookup waits for it.
        ++self->m_optionCapturesRunning;
        // The captured text is tagged with the pid of the application in front when the read
        // answers, 0 when none is, so only that application's lookup can consume it.
        self->reader().getCurrentSelectedText(self, [self = self.data()](const QString& text) {
            self->m_optionPreTriggerText = text;
            const auto front = self->source().frontmostApplication();
            self->m_optionPreTriggerPID = front ? front->pid : 0;
            // Only when the last running read ends does a click deferred meanwhile reach the
            // handler, so several quick Alt presses still give one handOn.
            if (--self->m_optionCapturesRunning == 0 && self->m_handOnAfterCapture) {
                self->m_handOnAfterCapture = false;
                self->handOn();
            }
        });
    });
    m_mouseMonitor = input().addGlobalMonitor(InputEventMask::leftMouseDown, [self](const InputEvent& event) {
        if (self && isOptionClick(event.modifiers)) {
            Log::line(QStringLiteral("TriggerManager: ✅✅✅ ALT+CLICK DETECTED!"));
            self->handOn();
        }
    });
    finishSetup(QStringLiteral("Alt+Click"), m_mouseMonitor);
}

void TriggerManager::setupDoubleOption()
{
    Log::line(QStringLiteral("TriggerManager: Setting up Double-tap Alt detection"));
    m_doubleTap.reset();
    QPointer<TriggerManager> self(this);
    m_keyMonitor = input().addGlobalMonitor(InputEventMask::keyDown | InputEventMask::flagsChanged,
                                            [self](const InputEvent& event) {
                                                if (!self) {
                                                    return;
                                                }
                                                // Key downs are watched as well as modifier changes
                                                // so the recognizer can tell Alt held with another
                                                // key from a clean tap.
                                                if (auto interval = self->m_doubleTap.handle(event)) {
                                                    Log::line(QStringLiteral("TriggerManager: ✅✅✅ DOUBLE-TAP ALT "
                                                                             "DETECTED! (interval: %1ms)")
                                                                  .arg(*interval));
                                                    self->handOn();
                                                }
                                            });
    finishSetup(QStringLiteral("Double-tap Alt"), m_keyMonitor);
}

void TriggerManager::handOn()
{
    // The handler would otherwise run before the capture's text is stored; the capture's callback
    // calls handOn again.
    if (m_optionCapturesRunning > 0) {
        // The handler reads the captured selection: it runs once that is in.
        m_handOnAfterCapture = true;
        return;
    }
    QPointer<TriggerManager> self(this);
    // Queued, so the handler runs from the event loop after the monitor callback that caused it
    // has returned.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_activationHandler) {
                // Copied before the call so the handler may replace m_activationHandler while it
                // runs without destroying the function being called.
                auto handler = self->m_activationHandler;
                handler(std::nullopt);
            }
        },
        Qt::QueuedConnection);
}

void TriggerManager::unregisterTriggers()
{
    // A pending auto-select check is dropped along with the timer, so one started under the old
    // gesture cannot fire.
    m_autoSelect.cancel();
    m_autoSelectTimer.stop();
    if (m_mouseMonitor) {
        input().removeMonitor(m_mouseMonitor);
        m_mouseMonitor = 0;
    }
    if (m_keyMonitor) {
        input().removeMonitor(m_keyMonitor);
        m_keyMonitor = 0;
    }
    // monitorActiveChanged is emitted on this object's thread; from any other thread the change is
    // queued there.
    if (QThread::currentThread() == thread()) {
        setMonitorActive(false);
    } else {
        QPointer<TriggerManager> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (self) {
                self->setMonitorActive(false);
            }
        }, Qt::QueuedConnection);
    }
}

void TriggerManager::setMonitorActive(bool active)
{
    // Emits only on a real change, so a setup with the same outcome as before stays silent.
    if (m_monitorActive != active) {
        m_monitorActive = active;
        emit monitorActiveChanged(active);
    }
}

QString TriggerManager::consumeOptionPreTriggerTextForFrontmostApp()
{
    const auto front = source().frontmostApplication();
    // Text captured in one application is not handed to another; it stays for a later call.
    if (!front || front->pid != m_optionPreTriggerPID) {
        return {};
    }
    const QString text = m_optionPreTriggerText.trimmed();
    // Cleared once taken, so a second lookup does not reuse it.
    m_optionPreTriggerText.clear();
    m_optionPreTriggerPID = 0;
    return text;
}
