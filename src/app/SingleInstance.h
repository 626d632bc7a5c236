#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

// One running app per data folder (one process per journal). The first
// launch takes a lock file and then listens on a local socket; a later launch
// finds the lock taken, asks the holder over the socket to come forward, and
// ends. That request is how "reopen" reaches the running app. Only the lock's
// holder ever listens, and it too first asks at the socket: a running copy
// that answers there (its lock file removed under it) is handed over to, and a
// socket file is removed only when nobody answers on it. A launch that cannot
// open the lock file at all asks whoever listens, and ends without running
// when nobody answers.
//
// The socket and its lock live in the session's runtime folder, which another
// session (ssh, cron, another seat) does not share, so the one instance also
// holds a lock beside the journal: a launch that finds it held by a copy it
// cannot reach says so and ends without touching the journal.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket for this user's data folder.
    static QString serverName();
    // The lock file beside it, held by the one instance while it runs.
    static QString lockFilePath();
    // Beside the journal, held by the one instance while it runs, whatever
    // session started it.
    static QString journalLockPath();

    enum class Claim
    {
        // This process is the one instance and now listens.
        owner,
        // Another one runs and has been asked to reopen (or could not be
        // reached while it holds the lock); this process ends as asked.
        handedOver,
        // The lock file cannot be opened and no running copy answered, or a
        // copy this launch cannot reach holds the journal: this process ends
        // with a failure (why is on standard error, and in refusal()).
        refused,
    };
    Claim claim();
    // Why the claim was refused, in the words written to standard error;
    // empty unless it was.
    QString refusal() const { return m_refusal; }

signals:
    void reopenRequested();

private:
    enum class Lock
    {
        taken,
        heldElsewhere,
        unavailable
    };
    Lock takeLock();
    Lock takeJournalLock();
    enum class Reach
    {
        answered,
        nobody,
        // Something is at the name but did not take the call in time.
        unsure
    };
    Reach askToReopen(const QString& name);
    enum class Listening
    {
        yes,
        // A socket file is at the name already.
        nameInUse,
        failed
    };
    Listening listen(const QString& name);
    Claim refuse(const QByteArray& words);

    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
    int m_journalLockFd = -1;
    QString m_lockError;
    QString m_refusal;
};
