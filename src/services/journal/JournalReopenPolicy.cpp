/*
 * One single-shot timer schedules each retry. noteOpen arms it or resets the backoff, and stop
 * cancels it for good.
 */
#include "services/journal/JournalReopenPolicy.h"

#include <QTimer>

#include <algorithm>

JournalReopenPolicy::JournalReopenPolicy(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &JournalReopenPolicy::tryAgain);
}

void JournalReopenPolicy::noteOpen(bool failed, bool mayHeal, int triedForMs)
{
    if (!failed || !mayHeal) {
        m_timer->stop();
        m_nextMs = firstRetryMs;
        return;
    }
    if (m_stopped || m_timer->isActive()) {
        return;
    }
    // Waits at least as long as the failed try took. For example, with m_nextMs 1000 and a try
    // that waited 3000, the timer runs 3000 and m_nextMs becomes 2000.
    m_timer->start(std::clamp(triedForMs, m_nextMs, longestRetryMs));
    m_nextMs = std::min(m_nextMs * 2, longestRetryMs);
}

void JournalReopenPolicy::stop()
{
    m_stopped = true;
    m_timer->stop();
}

std::optional<int> JournalReopenPolicy::nextTryInMs() const
{
    if (!m_timer->isActive()) {
        return std::nullopt;
    }
    return m_timer->interval();
}
