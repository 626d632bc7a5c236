/*
 * Hands out, from an atomic pointer, the clock installed through setShared, or else one static
 * SystemClock.
 */
#include "utilities/Clock.h"

#include <QElapsedTimer>

#include <atomic>

namespace {
std::atomic<Clock*> installedClock{nullptr};
}

Clock& Clock::shared()
{
    static SystemClock systemClock;
    Clock* clock = installedClock.load();
    return clock ? *clock : systemClock;
}

void Clock::setShared(Clock* clock)
{
    installedClock.store(clock);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const
{
    // Started on the first call, so readings count from near 0.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
