#include "platform/x11/X11InjectedEvents.h"

#include <QDeadlineTimer>

// Xlib after Qt: its macros (Bool, Status, None) break Qt headers.

namespace {
// Injected events reach the recording within milliseconds; an entry older
// than this belongs to an event the server dropped.
constexpr qint64 lifetimeMs = 1000;

qint64 nowMs()
{
    return QDeadlineTimer::current().deadline();
}
} // namespace

X11InjectedEvents& X11InjectedEvents::shared()
{
    static X11InjectedEvents instance;
    return instance;
}

void X11InjectedEvents::expect(int keycode, bool press)
{
    QMutexLocker locker(&m_mutex);
    m_pending.push_back({keycode, press, nowMs() + lifetimeMs});
}

bool X11InjectedEvents::consume(int keycode, bool press)
{
    QMutexLocker locker(&m_mutex);
    const qint64 now = nowMs();
    while (!m_pending.empty() && m_pending.front().expiresMs < now) {
        m_pending.pop_front();
    }
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->keycode == keycode && it->press == press) {
            m_pending.erase(it);
            return true;
        }
    }
    return false;
}
