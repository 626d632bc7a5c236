#include "FakeSecretStore.h"
#include "TestKeychain.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
void later(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}
} // namespace

FakeSecretStore::FakeSecretStore()
{
    TestSecretStore::instance().route(this);
}

FakeSecretStore::~FakeSecretStore()
{
    TestSecretStore::instance().route(nullptr);
}

void FakeSecretStore::read(const QString& service, const QString& account, ReadCompletion completion)
{
    ++readCount;
    const Key key{service, account};
    if (hang) {
        return;
    }
    if (failReads || lostConnection) {
        later([completion] { completion(ReadStatus::failed, QByteArray()); });
    } else if (items.contains(key)) {
        later([completion, data = items.value(key)] { completion(ReadStatus::found, data); });
    } else {
        later([completion] { completion(ReadStatus::notFound, QByteArray()); });
    }
}

void FakeSecretStore::write(const QString& service, const QString& account, const QByteArray& data,
                            WriteCompletion completion)
{
    ++writeCount;
    if (hang) {
        return;
    }
    const bool ok = !failWrites && !lostConnection;
    if (ok) {
        items.insert({service, account}, data);
    }
    later([completion, ok] { completion(ok); });
}

void FakeSecretStore::remove(const QString& service, const QString& account, RemoveCompletion completion)
{
    ++removeCount;
    if (hang) {
        return;
    }
    const bool ok = !failRemoves && !lostConnection;
    if (ok) {
        items.remove({service, account});
    }
    later([completion, ok] { completion(ok); });
}

void FakeSecretStore::reconnect()
{
    ++reconnectCount;
    lostConnection = false;
}
