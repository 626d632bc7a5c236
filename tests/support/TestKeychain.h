#pragma once

#include "app/PlatformServices.h"
#include "platform/SecretStore.h"
#include "services/ai/KeychainStorage.h"

#include <memory>

// The keyring a test process's keychain reads: the session's own (the
// private one of the test run), or the FakeSecretStore a test has made, which
// routes itself in while it lives.
class TestSecretStore : public SecretStore
{
public:
    static TestSecretStore& instance()
    {
        static TestSecretStore* store = new TestSecretStore();
        return *store;
    }

    // nullptr: back to the session's keyring. The fake outlives its use.
    void route(SecretStore* fake) { m_fake = fake; }

    void read(const QString& service, const QString& account, ReadCompletion completion) override
    {
        current().read(service, account, std::move(completion));
    }
    void write(const QString& service, const QString& account, const QByteArray& data,
               WriteCompletion completion) override
    {
        current().write(service, account, data, std::move(completion));
    }
    void remove(const QString& service, const QString& account, RemoveCompletion completion) override
    {
        current().remove(service, account, std::move(completion));
    }
    void reconnect() override { current().reconnect(); }

private:
    SecretStore& current()
    {
        if (m_fake) {
            return *m_fake;
        }
        if (!m_session) {
            m_session = PlatformServices::secretStore();
        }
        return *m_session;
    }

    SecretStore* m_fake = nullptr;
    std::unique_ptr<SecretStore> m_session;
};

// The keychain of a test process, as the app has one (AppServices).
inline KeychainStorage& testKeychain()
{
    static KeychainStorage* keychain = new KeychainStorage(TestSecretStore::instance());
    return *keychain;
}
