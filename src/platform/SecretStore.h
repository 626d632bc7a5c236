#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The system's secret store: one secret per (service, account), kept by the
// desktop's keyring and never written to our own files. Every operation is
// asynchronous; its completion runs later on the thread that started it (the
// main thread), never inside the call.
class SecretStore
{
public:
    enum class ReadStatus { found, notFound, failed };

    using ReadCompletion = std::function<void(ReadStatus status, const QByteArray& data)>;
    // true when the secret now holds the data.
    using WriteCompletion = std::function<void(bool ok)>;
    // true when the secret was removed or did not exist.
    using RemoveCompletion = std::function<void(bool ok)>;

    virtual ~SecretStore() = default;

    virtual void read(const QString& service, const QString& account, ReadCompletion completion) = 0;
    // Replaces any secret already stored under the same service and account.
    virtual void write(const QString& service, const QString& account, const QByteArray& data,
                       WriteCompletion completion) = 0;
    virtual void remove(const QString& service, const QString& account, RemoveCompletion completion) = 0;
    // Forgets the connection to the keyring, so the next operation opens a
    // new one: after the keyring's daemon restarted, the old connection names
    // a session that no longer exists. Operations under way are left alone.
    virtual void reconnect() {}
};
