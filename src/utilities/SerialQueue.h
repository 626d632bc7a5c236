#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// One worker thread with its own event loop that runs tasks one at a time in
// the order they were queued. sync() waits behind every task queued before it;
// when nothing is queued it runs the task on the calling thread instead, still
// one at a time with the queue's tasks, which spares two thread hand-overs.
class SerialQueue
{
public:
    explicit SerialQueue(const QString& label);
    // Runs the tasks already queued, then stops the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    enum class Ordering {
        // sync() waits for the task: it may change what sync() tasks read.
        all,
        // The task touches nothing that sync() tasks read (only files, say),
        // so sync() need not wait for it; the two still never overlap.
        filesOnly,
    };
    void async(std::function<void()> task, Ordering ordering = Ordering::all);
    // Runs the task in the queue's order and returns when it has run.
    void sync(const std::function<void()>& task);

    // Returns when every task queued so far, of either ordering, has run.
    void drain();

    bool isCurrent() const;

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    // Held while a task runs, so tasks never overlap wherever they run.
    QMutex m_running;
    std::atomic<int> m_pending{0};
};
