/*
 * Lets tests drive a GlobalInputMonitor without a desktop. Starting the source succeeds only while
 * `available` is true. The send helpers fill in an InputEvent and hand it to the base class's
 * deliver(), as if the desktop had recorded it.
 */
#include "FakeGlobalInputMonitor.h"

FakeGlobalInputMonitor::FakeGlobalInputMonitor(QObject* parent) : GlobalInputMonitor(parent)
{
    // No real windows of ours cover anything unless a test says so.
    setOwnEventFilter([](const InputEvent&) { return false; });
}

FakeGlobalInputMonitor::~FakeGlobalInputMonitor() = default;

bool FakeGlobalInputMonitor::startSource()
{
    // m_running follows the result, so sourceRunning() stays false after a refused start.
    m_running = available;
    return available;
}

void FakeGlobalInputMonitor::stopSource()
{
    m_running = false;
}

void FakeGlobalInputMonitor::send(const InputEvent& event)
{
    deliver(event);
}

void FakeGlobalInputMonitor::sendFlags(ModifierFlags modifiers, quint32 timeMs)
{
    InputEvent event;
    event.type = InputEventType::flagsChanged;
    event.modifiers = modifiers;
    event.serverTimeMs = timeMs;
    deliver(event);
}

void FakeGlobalInputMonitor::sendKeyDown(ModifierFlags modifiers, quint32 timeMs, quint32 keysym)
{
    InputEvent event;
    event.type = InputEventType::keyDown;
    event.modifiers = modifiers;
    event.serverTimeMs = timeMs;
    event.keysym = keysym;
    deliver(event);
}

void FakeGlobalInputMonitor::sendClick(InputEventType type, ModifierFlags modifiers, QPoint at)
{
    InputEvent event;
    event.type = type;
    event.modifiers = modifiers;
    event.rootPosition = at;
    // The two right-button types get button 3; every other type gets button 1.
    event.button = (type == InputEventType::rightMouseDown || type == InputEventType::rightMouseUp) ? 3 : 1;
    deliver(event);
}
