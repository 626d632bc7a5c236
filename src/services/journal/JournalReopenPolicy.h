#pragma once

#include <QObject>

#include <optional>

class QTimer;

// When a journal that could not be opened is tried again without anyone
// asking: only after a failure that may pass by itself (another program's
// lock, a folder not there yet), the first try firstRetryMs after it, each
// next one twice as long after the one before, up to longestRetryMs; and
// never sooner after a failed try than that try itself waited for the lock.
// A try holds the journal's thread while it waits, and every write waits
// behind it: tries that came straight after one another would keep the
// user's changes waiting nearly all the time, and the other program from
// the file it is busy with. A
// journal that opens, or a failure that stays until someone changes the file
// (one that is no journal, a damaged one), ends the tries and starts the
// intervals afresh: trying such a file again would only read it whole (the
// integrity check) time after time. Lives on the store's thread.
class JournalReopenPolicy : public QObject
{
    Q_OBJECT

public:
    explicit JournalReopenPolicy(QObject* parent = nullptr);

    static constexpr int firstRetryMs = 1000;
    static constexpr int longestRetryMs = 60000;

    // What the last open, or try, came to, and how long it took. A try
    // already waiting is not moved: a failure seen meanwhile is the one it is for.
    void noteOpen(bool failed, bool mayHeal, int triedForMs = 0);
    // How long until the next try; none when none is coming.
    std::optional<int> nextTryInMs() const;
    // No try from now on: the store is closing.
    void stop();

signals:
    // Time to try the file again.
    void tryAgain();

private:
    QTimer* m_timer = nullptr;
    int m_nextMs = firstRetryMs;
    bool m_stopped = false;
};
