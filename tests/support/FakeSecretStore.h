#pragma once

#include "platform/SecretStore.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>

// An in-memory keyring for the unit tables: completes later on the main
// thread like the real one, counts the calls and can be told to fail.
class FakeSecretStore : public SecretStore
{
public:
    using Key = QPair<QString, QString>; // service, account

    // The test keychain (testKeychain()) reads this store while it lives.
    FakeSecretStore();
    ~FakeSecretStore() override;

    void read(const QString& service, const QString& account, ReadCompletion completion) override;
    void write(const QString& service, const QString& account, const QByteArray& data,
               WriteCompletion completion) override;
    void remove(const QString& service, const QString& account, RemoveCompletion completion) override;
    void reconnect() override;

    QMap<Key, QByteArray> items;
    // Operations are taken and never answered, like a keyring waiting on an
    // unlock prompt nobody sees.
    bool hang = false;
    // Every operation fails until reconnect(), like the connection to a
    // keyring daemon that has restarted since.
    bool lostConnection = false;
    int reconnectCount = 0;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    int readCount = 0;
    int writeCount = 0;
    int removeCount = 0;
};
