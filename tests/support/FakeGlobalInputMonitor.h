#pragma once

#include "platform/GlobalInputMonitor.h"

// A global input monitor fed by the test: send() delivers an event as if the
// desktop had recorded it in another application.
class FakeGlobalInputMonitor : public GlobalInputMonitor
{
    Q_OBJECT

public:
    explicit FakeGlobalInputMonitor(QObject* parent = nullptr);
    ~FakeGlobalInputMonitor() override;

    // When false, every monitor is refused (a display without recording).
    bool available = true;
    bool sourceRunning() const { return m_running; }

    void send(const InputEvent& event);
    // Shorthands; times are server milliseconds.
    void sendFlags(ModifierFlags modifiers, quint32 timeMs = 0);
    void sendKeyDown(ModifierFlags modifiers, quint32 timeMs = 0, quint32 keysym = 'a');
    void sendClick(InputEventType type, ModifierFlags modifiers, QPoint at = {100, 100});

protected:
    bool startSource() override;
    void stopSource() override;

private:
    bool m_running = false;
};
