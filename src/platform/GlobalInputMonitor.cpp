#include "platform/GlobalInputMonitor.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

GlobalInputMonitor::GlobalInputMonitor(QObject* parent)
    : QObject(parent),
      m_ownEventFilter([this](const InputEvent& event) { return isOwnApplicationEvent(event); })
{
}

GlobalInputMonitor::~GlobalInputMonitor() = default;

int GlobalInputMonitor::addGlobalMonitor(quint32 eventMask, Handler handler)
{
    if (!m_sourceRunning) {
        m_sourceRunning = startSource();
        if (!m_sourceRunning) {
            return 0;
        }
    }
    const int token = m_nextToken++;
    m_monitors.emplace(token, Monitor{eventMask, std::move(handler)});
    return token;
}

void GlobalInputMonitor::removeMonitor(int token)
{
    if (m_monitors.erase(token) == 0) {
        return;
    }
    if (m_monitors.empty() && m_sourceRunning) {
        stopSource();
        m_sourceRunning = false;
    }
}

void GlobalInputMonitor::setOwnEventFilter(OwnEventFilter filter)
{
    if (!filter) {
        filter = [this](const InputEvent& event) { return isOwnApplicationEvent(event); };
    }
    m_ownEventFilter = std::move(filter);
}

bool GlobalInputMonitor::keyboardFocusIsOurs() const
{
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    const bool anyShown =
        std::any_of(windows.cbegin(), windows.cend(), [](QWindow* w) { return w->isVisible(); });
    return anyShown && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool GlobalInputMonitor::isOwnApplicationEvent(const InputEvent& event) const
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return false;
    }
    if (event.isMouse()) {
        // The window system knows the stacking order, so this answers for the
        // window actually under the pointer, hidden ones excluded.
        QWindow* window = QGuiApplication::topLevelAt(event.rootPosition);
        return window && window->isVisible();
    }
    return keyboardFocusIsOurs();
}

void GlobalInputMonitor::deliver(const InputEvent& event)
{
    if (m_ownEventFilter(event)) {
        return;
    }
    const quint32 bit = InputEventMask::of(event.type);
    // A handler may add or remove monitors (the card's click-outside monitor
    // removes itself), so walk a snapshot of the tokens.
    std::vector<int> tokens;
    for (const auto& [token, monitor] : m_monitors) {
        if (monitor.mask & bit) {
            tokens.push_back(token);
        }
    }
    for (int token : tokens) {
        auto it = m_monitors.find(token);
        if (it != m_monitors.end()) {
            Handler handler = it->second.handler;
            handler(event);
        }
    }
}
