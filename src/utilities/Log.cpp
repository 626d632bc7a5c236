#include "utilities/Log.h"

#include "utilities/Settings.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {
// A sink and the calls of it under way. Calls run without the lock (a sink
// may log again); removeSink waits for them to end.
struct SinkEntry
{
    explicit SinkEntry(Log::Sink s) : sink(std::move(s)) {}
    Log::Sink sink;
    int callsUnderWay = 0;
    bool removed = false;
};

QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

// Signalled, under the lock, whenever a call of a removed sink ends.
QWaitCondition& removedSinkCallEnded()
{
    static QWaitCondition condition;
    return condition;
}

std::map<int, std::shared_ptr<SinkEntry>>& sinks()
{
    static std::map<int, std::shared_ptr<SinkEntry>> map;
    return map;
}

int& nextSinkId()
{
    static int id = 1;
    return id;
}

// The sinks whose calls are under way on this thread, innermost last. A sink
// removed from inside one of them (its own call, or the call of another sink
// that logged the line now being handed out) cannot wait for that call: it
// ends only once removeSink has returned to it.
thread_local std::vector<const SinkEntry*> callsOnThisThread;

struct CallOnThisThread
{
    explicit CallOnThisThread(const SinkEntry* entry) { callsOnThisThread.push_back(entry); }
    ~CallOnThisThread() { callsOnThisThread.pop_back(); }
    CallOnThisThread(const CallOnThisThread&) = delete;
    CallOnThisThread& operator=(const CallOnThisThread&) = delete;
};
} // namespace

void Log::line(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::vector<std::shared_ptr<SinkEntry>> entries;
    {
        QMutexLocker locker(&logMutex());
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        for (const auto& [id, entry] : sinks()) {
            entries.push_back(entry);
        }
    }
    for (const auto& entry : entries) {
        {
            QMutexLocker locker(&logMutex());
            if (entry->removed) {
                continue;
            }
            ++entry->callsUnderWay;
        }
        {
            const CallOnThisThread call(entry.get());
            entry->sink(text);
        }
        QMutexLocker locker(&logMutex());
        --entry->callsUnderWay;
        // Not only at zero: a remover with a call of its own on its stack
        // waits for the count to come down to its own calls.
        if (entry->removed) {
            removedSinkCallEnded().wakeAll();
        }
    }
}

int Log::addSink(Sink sink)
{
    QMutexLocker locker(&logMutex());
    const int id = nextSinkId()++;
    sinks().emplace(id, std::make_shared<SinkEntry>(std::move(sink)));
    return id;
}

// Once this returns, no call of the sink starts, and none is under way other
// than those on the caller's own stack. It waits for calls on other threads;
// a call further up this thread's stack would only end after this returns.
void Log::removeSink(int id)
{
    QMutexLocker locker(&logMutex());
    const auto found = sinks().find(id);
    if (found == sinks().end()) {
        return;
    }
    const std::shared_ptr<SinkEntry> entry = found->second;
    sinks().erase(found);
    entry->removed = true;
    const int ownCalls = int(std::count(callsOnThisThread.cbegin(), callsOnThisThread.cend(), entry.get()));
    while (entry->callsUnderWay > ownCalls) {
        removedSinkCallEnded().wait(&logMutex());
    }
}

QString Log::redactedSelection(const QString& text)
{
    if (Settings::shared().value(SettingsKeys::debugLogging)) {
        return text;
    }
    return QStringLiteral("<%1 characters>").arg(text.size());
}
