#pragma once

#include <QMutex>
#include <QStringList>

// Collects the app's log lines while it lives, so a test can assert the exact
// lines a component prints.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& line) const;
    // Lines that start with the prefix, in order.
    QStringList linesStartingWith(const QString& prefix) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    int m_sinkId = 0;
};
