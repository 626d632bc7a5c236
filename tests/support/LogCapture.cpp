/*
 * Adds a sink to the app's log on construction and removes it on destruction. The sink appends
 * each line under the same mutex that readers take, and every query works on a locked copy of the
 * lines.
 */
#include "LogCapture.h"

#include "utilities/Log.h"

LogCapture::LogCapture()
{
    m_sinkId = Log::addSink([this](const QString& line) {
        QMutexLocker locker(&m_mutex);
        m_lines.append(line);
    });
}

LogCapture::~LogCapture()
{
    Log::removeSink(m_sinkId);
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&m_mutex);
    return m_lines;
}

bool LogCapture::contains(const QString& line) const
{
    return lines().contains(line);
}

QStringList LogCapture::linesStartingWith(const QString& prefix) const
{
    QStringList out;
    // Loops over the copy that lines() returns, so the mutex is not held while filtering.
    for (const QString& l : lines()) {
        if (l.startsWith(prefix)) {
            out.append(l);
        }
    }
    return out;
}

void LogCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_lines.clear();
}
