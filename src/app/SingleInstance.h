#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running app per data folder (one process per journal). The first
// launch listens on a local socket; a later launch finds it, asks it to come
// forward, and ends. That request is how "reopen" reaches the running app.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket for this user's data folder.
    static QString serverName();

    // true: this process is the one instance and now listens. false: another
    // one runs and has been asked to reopen; this process should end.
    bool claim();

signals:
    void reopenRequested();

private:
    QLocalServer* m_server = nullptr;
};
