/*
 * Spends a recent, unused input on one request, then forgets it.
 */
#include "utilities/UserActivation.h"

bool UserActivation::consume(qint64 nowMs)
{
    if (!isActive(nowMs)) {
        return false;
    }
    m_inputMs.reset();
    return true;
}

bool UserActivation::isActive(qint64 nowMs) const
{
    // Readings earlier than the input never count.
    return m_inputMs && nowMs >= *m_inputMs && nowMs - *m_inputMs <= m_lifespanMs;
}
