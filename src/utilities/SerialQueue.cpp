#include "utilities/SerialQueue.h"

#include <QMetaObject>
#include <QMutexLocker>

SerialQueue::SerialQueue(const QString& label)
{
    m_thread.setObjectName(label);
    m_context = new QObject();
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

SerialQueue::~SerialQueue()
{
    // Quitting from a queued task lets every task queued before it run first.
    async([] { QThread::currentThread()->quit(); });
    m_thread.wait();
    delete m_context;
}

void SerialQueue::async(std::function<void()> task, Ordering ordering)
{
    const bool counted = ordering == Ordering::all;
    if (counted) {
        ++m_pending;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this, counted, task = std::move(task)] {
            {
                QMutexLocker lock(&m_running);
                task();
            }
            if (counted) {
                --m_pending;
            }
        },
        Qt::QueuedConnection);
}

void SerialQueue::sync(const std::function<void()>& task)
{
    if (isCurrent()) {
        task();
        return;
    }
    if (m_pending.load() == 0) {
        // A task queued by another thread from here on was queued after this
        // call began; whichever takes the lock first, the order holds.
        QMutexLocker lock(&m_running);
        task();
        return;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this, &task] {
            QMutexLocker lock(&m_running);
            task();
        },
        Qt::BlockingQueuedConnection);
}

void SerialQueue::drain()
{
    if (!isCurrent()) {
        QMetaObject::invokeMethod(m_context, [] {}, Qt::BlockingQueuedConnection);
    }
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == &m_thread;
}
