/*
 * Tracks one pending due time and the last text handed on.
 */
#include "utilities/AutoSelectDebouncer.h"

void AutoSelectDebouncer::mouseUp(qint64 nowMs)
{
    // Each mouse-up moves the due time: ups at 0, 100 and 200 ms make the check due at 450.
    m_dueMs = nowMs + delayMs;
}

void AutoSelectDebouncer::cancel()
{
    m_dueMs.reset();
}

qint64 AutoSelectDebouncer::remainingMs(qint64 nowMs) const
{
    return m_dueMs ? std::max<qint64>(0, *m_dueMs - nowMs) : 0;
}

bool AutoSelectDebouncer::takeDue(qint64 nowMs)
{
    if (!m_dueMs || nowMs < *m_dueMs) {
        return false;
    }
    m_dueMs.reset();
    return true;
}

bool AutoSelectDebouncer::acceptText(const QString& cleaned)
{
    if (cleaned.isEmpty() || cleaned == m_lastAutoLookupText) {
        return false;
    }
    m_lastAutoLookupText = cleaned;
    return true;
}
