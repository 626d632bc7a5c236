#pragma once

#include <QtGlobal>

#include <optional>

// The user's own click or key press lends a page the right to one request
// that only the user may make (full screen): the request counts when it
// comes no later than lifespanMs after the input, and it uses the input up,
// so a page that keeps asking gets one answer per input. Times are a
// monotonic clock's milliseconds (Clock::monotonicMs()), passed in.
class UserActivation
{
public:
    explicit UserActivation(qint64 lifespanMs) : m_lifespanMs(lifespanMs) {}

    void noteInput(qint64 nowMs) { m_inputMs = nowMs; }
    // True when an unused input is recent enough; it is then used up.
    bool consume(qint64 nowMs);
    bool isActive(qint64 nowMs) const;

private:
    qint64 m_lifespanMs;
    std::optional<qint64> m_inputMs;
};
