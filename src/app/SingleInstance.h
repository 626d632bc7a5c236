#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running app per data folder (one process per journal). The first
// launch takes a lock file and then listens on a local socket; a later launch
// finds the lock taken, asks the holder over the socket to come forward, and
// ends. That request is how "reopen" reaches the running app.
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

    // true: this process is the one instance and now listens. false: another
    // one runs and has been asked to reopen (or could not be reached while it
    // holds the lock); this process should end.
    bool claim();

signals:
    void reopenRequested();

private:
    bool takeLock();
    bool askToReopen(const QString& name);
    void listen(const QString& name);

    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
};
