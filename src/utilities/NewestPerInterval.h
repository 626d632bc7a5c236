#pragma once

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>

// Lets a stream of values through at most once per interval, keeping only the
// newest: the first value after a quiet interval is handled at once, later
// ones wait and each replaces the one waiting, so when the interval is over
// the newest is handled and the rest were never looked at. Times are a
// monotonic clock's milliseconds (Clock::monotonicMs()), passed in, so the
// rule itself never reads a clock.
template <typename T> class NewestPerInterval
{
public:
    explicit NewestPerInterval(qint64 intervalMs) : m_intervalMs(intervalMs) {}

    // The value to handle now, or none when it waits.
    std::optional<T> offer(T value, qint64 nowMs)
    {
        if (!m_waiting && (!m_handledOnce || nowMs - m_lastMs >= m_intervalMs)) {
            m_handledOnce = true;
            m_lastMs = nowMs;
            return value;
        }
        m_waiting = std::move(value);
        return std::nullopt;
    }

    // When the waiting value may be handled; none when nothing waits.
    std::optional<qint64> dueAtMs() const
    {
        if (!m_waiting) {
            return std::nullopt;
        }
        return m_handledOnce ? m_lastMs + m_intervalMs : 0;
    }

    // The waiting value, once it is due.
    std::optional<T> takeDue(qint64 nowMs)
    {
        const std::optional<qint64> due = dueAtMs();
        if (!due || nowMs < *due) {
            return std::nullopt;
        }
        m_lastMs = nowMs;
        return std::exchange(m_waiting, std::nullopt);
    }

    // The value handled last took until nowMs: the interval counts from
    // there, so handling that outlasts the interval still leaves one free.
    void restartAt(qint64 nowMs)
    {
        if (m_handledOnce) {
            m_lastMs = std::max(m_lastMs, nowMs);
        }
    }

    bool hasWaiting() const { return m_waiting.has_value(); }
    void clear() { m_waiting.reset(); }

private:
    qint64 m_intervalMs;
    bool m_handledOnce = false;
    qint64 m_lastMs = 0;
    std::optional<T> m_waiting;
};
