#include "services/journal/JournalReopenPolicy.h"

#include <QTimer>

#include <algorithm>

JournalReopenPolicy::JournalReopenPolicy(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &JournalReopenPolicy::tryAgain);
}

void JournalReopenPolicy::noteOpen(bool failed, bool mayHeal)
{
    if (!failed || !mayHeal) {
        m_timer->stop();
        m_nextMs = firstRetryMs;
        return;
    }
    if (m_stopped || m_timer->isActive()) {
        return;
    }
    m_timer->start(m_nextMs);
    m_nextMs = std::min(m_nextMs * 2, longestRetryMs);
}

void JournalReopenPolicy::stop()
{
    m_stopped = true;
    m_timer->stop();
}
