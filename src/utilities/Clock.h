#pragma once

#include <QDateTime>

// The time source of everything that throttles, expires or rolls over at a day
// boundary. Tests swap in a manual clock so they never sleep through a minute.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never jumps back (for intervals and throttles).
    virtual qint64 monotonicMs() const = 0;

    static Clock& shared();
    // Not owned; pass nullptr to return to the system clock.
    static void setShared(Clock* clock);
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
};
