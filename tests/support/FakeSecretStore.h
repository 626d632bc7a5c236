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

    // Installs itself as SecretStore::shared() while it lives.
    FakeSecretStore();
    ~FakeSecretStore() override;

    void read(const QString& service, const QString& account, ReadCompletion completion) override;
    void write(const QString& service, const QString& account, const QByteArray& data,
               WriteCompletion completion) override;
    void remove(const QString& service, const QString& account, RemoveCompletion completion) override;

    QMap<Key, QByteArray> items;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    int readCount = 0;
    int writeCount = 0;
    int removeCount = 0;
};
