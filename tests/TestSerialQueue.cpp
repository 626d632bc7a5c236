#include "TestEnvironment.h"

#include "utilities/SerialQueue.h"

#include <QtTest>

#include <atomic>
#include <thread>

// The cache queue's promises: sync() sees every task queued before it (the
// memory probe finds the store of an earlier lookup) and tasks never overlap,
// also when sync() runs on the calling thread.
class TestSerialQueue : public QObject
{
    Q_OBJECT

private slots:
    void syncWaitsBehindQueuedTasks();
    void tasksNeverOverlap();
    void syncNeverOverlapsARunningFilesOnlyTask();
    void destructionRunsQueuedTasks();
};

void TestSerialQueue::syncWaitsBehindQueuedTasks()
{
    SerialQueue queue("test.queue");
    int value = 0;
    queue.async([&value] {
        QThread::msleep(50);
        value = 1;
    });
    int seen = -1;
    queue.sync([&] { seen = value; });
    QCOMPARE(seen, 1);
    bool onQueue = false;
    queue.async([&] { queue.sync([&] { onQueue = queue.isCurrent(); }); }); // no deadlock on the queue itself
    queue.drain();
    QVERIFY(onQueue);
}

void TestSerialQueue::tasksNeverOverlap()
{
    SerialQueue queue("test.queue");
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    int counter = 0;
    const auto task = [&] {
        if (inside.fetch_add(1) != 0) {
            overlapped = true;
        }
        ++counter; // unguarded on purpose: only the queue's exclusion protects it
        inside.fetch_sub(1);
    };
    std::thread other([&] {
        for (int i = 0; i < 2000; ++i) {
            queue.sync(task);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        queue.async(task, i % 2 ? SerialQueue::Ordering::all : SerialQueue::Ordering::filesOnly);
        queue.sync(task);
    }
    other.join();
    queue.drain();
    QVERIFY(!overlapped);
    QCOMPARE(counter, 6000);
}

void TestSerialQueue::syncNeverOverlapsARunningFilesOnlyTask()
{
    SerialQueue queue("test.queue");
    QSemaphore started;
    QSemaphore release;
    queue.async(
        [&] {
            started.release();
            release.acquire();
        },
        SerialQueue::Ordering::filesOnly);
    // Only once it runs: a sync task need not wait for a queued one.
    started.acquire(); // the blocked task is running and holds the queue...
    std::atomic<bool> ran{false};
    std::thread reader([&] { queue.sync([&] { ran = true; }); });
    QTest::qWait(50);
    const bool ranWhileHeld = ran;
    release.release();
    reader.join();
    QVERIFY(!ranWhileHeld); // ...so a sync task waits for it to end, never overlapping
    QVERIFY(ran);
}

void TestSerialQueue::destructionRunsQueuedTasks()
{
    int ran = 0;
    {
        SerialQueue queue("test.queue");
        for (int i = 0; i < 100; ++i) {
            queue.async([&ran] { ++ran; });
        }
    }
    QCOMPARE(ran, 100);
}

QUILLOMARCH_TEST_MAIN(TestSerialQueue)
#include "TestSerialQueue.moc"
