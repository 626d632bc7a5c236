#pragma once

#include "services/journal/JournalStorage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

// A journal store's answers awaited in line, for tests that check one write
// after another: each asks the store, runs an event loop that the completion
// itself ends, and hands its value back. Nothing polls, so a benchmark that
// waits here measures the store, not the wait. The bound only stops a broken
// store from hanging the suite; it is far beyond any busy time-out a test sets.
namespace JournalWait {

inline constexpr int boundMs = 120000;

template <typename Value, typename Ask>
Value answer(Ask ask, Value whenNone)
{
    // Shared with the completion, which may come after a wait that gave up.
    auto value = std::make_shared<std::optional<Value>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    ask([value, waiting](Value v) {
        *value = std::move(v);
        if (waiting) {
            waiting->quit();
        }
    });
    if (!value->has_value()) {
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(boundMs);
        loop.exec();
    }
    // A loop inside another leaves the outer level's deleteLater() calls
    // waiting; a caller may count on them having run, as after any wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!value->has_value()) {
        qWarning("the journal never answered");
        return whenNone;
    }
    return **value;
}

// Where a save stands when the journal first tells of it, asked through any
// add callback (ask takes the JournalAddDone to hand on).
template <typename Ask> JournalAddResult firstNews(Ask ask)
{
    return answer<JournalAddResult>(
        [&](auto done) { ask(JournalAddDone([done](const JournalAddNews& news) { done(news.result); })); },
        JournalAddResult::notAdded);
}

inline JournalAddResult add(JournalStorage& storage, const WordEntry& entry)
{
    return firstNews([&](JournalAddDone done) { storage.addEntry(entry, std::move(done)); });
}

inline std::optional<WordEntry> addBlank(JournalStorage& storage)
{
    return answer<std::optional<WordEntry>>([&](auto done) { storage.addBlankEntry(done); }, std::nullopt);
}

inline bool update(JournalStorage& storage, const WordEntry& entry)
{
    return answer<bool>([&](auto done) { storage.updateEntry(entry, done); }, false);
}

inline bool remove(JournalStorage& storage, const QUuid& id)
{
    return answer<bool>([&](auto done) { storage.deleteEntry(id, done); }, false);
}

inline void reopen(JournalStorage& storage)
{
    answer<bool>([&](auto done) { storage.reopen([done] { done(true); }); }, false);
}

// Until every request asked of the store so far has answered (a view's
// writes included): the store answers in order, and a reopen of a journal
// that is open asks nothing of the file.
inline void settled(JournalStorage& storage)
{
    reopen(storage);
}

} // namespace JournalWait
