#pragma once

#include <optional>
#include <utility>

// Runs one job at a time and keeps at most one waiting: a job asked for while
// one runs takes the waiting place, replacing whatever waited there, so when
// the running job ends only the newest request is started.
template <typename T> class NewestOnlyQueue
{
public:
    // The job to start now, or none when one is running (this one then waits).
    std::optional<T> request(T job)
    {
        if (m_running) {
            m_waiting = std::move(job);
            return std::nullopt;
        }
        m_running = true;
        return job;
    }

    // The running job ended: the waiting one to start now, if any.
    std::optional<T> finished()
    {
        m_running = m_waiting.has_value();
        return std::exchange(m_waiting, std::nullopt);
    }

    bool isRunning() const { return m_running; }
    bool hasWaiting() const { return m_waiting.has_value(); }

private:
    bool m_running = false;
    std::optional<T> m_waiting;
};
