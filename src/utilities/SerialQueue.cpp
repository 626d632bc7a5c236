#include "SerialQueue.h"

#include <QMetaObject>

SerialQueue::SerialQueue(const QString& label) : m_label(label)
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

void SerialQueue::async(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}

void SerialQueue::sync(const std::function<void()>& task)
{
    if (isCurrent()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(m_context, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == &m_thread;
}
