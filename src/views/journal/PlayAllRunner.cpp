/*
 * Runs Play All: start() hands the words to a detached worker thread that speaks each one
 * synchronously and waits pauseMs between them, while the main thread keeps the index and running
 * state. The worker reports back only through posts to the main thread, and each post is dropped
 * unless the runner still exists and its m_run is still that worker's Run, so a replaced or
 * stopped run cannot touch a newer run's state.
 */
#include "views/journal/PlayAllRunner.h"

#include "views/journal/WordSpeaker.h"
#include "utilities/Log.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// State one worker shares with the main thread; it outlives the runner, so
// a view closed during Play All leaves nothing dangling.
struct PlayAllRunner::Run
{
    std::atomic<bool> running{true};
    std::mutex mutex;
    std::condition_variable wake;

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex so a worker that has just tested the wait predicate cannot miss
            // the notify that follows.
            running = false;
        }
        wake.notify_all();
    }
};

PlayAllRunner::PlayAllRunner(QObject* parent) : QObject(parent) {}

PlayAllRunner::~PlayAllRunner()
{
    if (m_run) {
        m_run->stop();
    }
}

void PlayAllRunner::start(const QStringList& words, std::shared_ptr<WordSpeaker> speaker)
{
    if (words.isEmpty() || !speaker) {
        return;
    }
    if (m_run) {
        m_run->stop();
    }
    auto run = std::make_shared<Run>();
    m_run = run;
    m_words = words;
    m_currentIndex = 0;
    m_running = true;
    emit currentIndexChanged(0);
    emit runningChanged(true);

    QPointer<PlayAllRunner> self(this);
    // Hops to the main thread through the application object, which lives as
    // long as the process; the pointer check happens there.
    auto post = [self, run](auto work) {
        QMetaObject::invokeMethod(qApp, [self, run, work] {
            // A stopped or replaced run fails this check, so its late index and finish posts do
            // nothing.
            if (self && self->m_run == run) {
                work(self.data());
            }
        }, Qt::QueuedConnection);
    };
    std::thread([run, words, speaker, post] {
        const int n = int(words.size());
        for (int i = 0; i < n; ++i) {
            if (!run->running) {
                break;
            }
            post([i](PlayAllRunner* runner) {
                runner->m_currentIndex = i;
                emit runner->currentIndexChanged(i);
            });
            Log::line(QStringLiteral("PronunciationPlayer: Playing all - [%1/%2] '%3'").arg(i + 1).arg(n).arg(words.at(i)));
            speaker->playWordSync(words.at(i));
            if (i < n - 1 && run->running) {
                std::unique_lock<std::mutex> lock(run->mutex);
                // Returns early when stop() notifies; the predicate also covers spurious wakeups.
                run->wake.wait_for(lock, std::chrono::milliseconds(pauseMs), [&run] { return !run->running; });
            }
        }
        post([run](PlayAllRunner* runner) { runner->finish(run); });
    }).detach();
}

void PlayAllRunner::stop()
{
    if (!m_run) {
        return;
    }
    m_run->stop();
    // Called directly so runningChanged(false) comes at once; the worker's own finish post later
    // fails the m_run check in the posted lambda.
    finish(m_run);
}

void PlayAllRunner::finish(const std::shared_ptr<Run>& run)
{
    if (m_run != run) {
        return;
    }
    m_run.reset();
    if (m_running) {
        m_running = false;
        emit runningChanged(false);
    }
}
