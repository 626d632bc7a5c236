#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

// One worker thread with its own event loop that runs tasks one at a time in
// the order they were queued. async() and sync() share one FIFO, so a sync()
// task waits behind every task queued before it.
class SerialQueue
{
public:
    explicit SerialQueue(const QString& label);
    // Runs the tasks already queued, then stops the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> task);
    // Runs the task on the queue and returns when it has run. Called on the
    // queue itself it runs inline, since waiting there could never end.
    void sync(const std::function<void()>& task);

    bool isCurrent() const;
    QString label() const { return m_label; }

private:
    QString m_label;
    QThread m_thread;
    QObject* m_context = nullptr;
};
