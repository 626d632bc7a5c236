#pragma once

#include "utilities/Clock.h"

#include <atomic>

// A clock that moves only when the test says so. Installs itself as the
// shared clock for its lifetime.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC))
        : m_startUtcMs(start.toMSecsSinceEpoch())
    {
        Clock::setShared(this);
    }
    ~ManualClock() override { Clock::setShared(nullptr); }

    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_startUtcMs + m_elapsedMs.load()); }
    qint64 monotonicMs() const override { return m_elapsedMs.load(); }

    void advance(qint64 ms) { m_elapsedMs += ms; }
    void advanceSeconds(double seconds) { advance(qint64(seconds * 1000)); }

private:
    qint64 m_startUtcMs;
    std::atomic<qint64> m_elapsedMs{0};
};
