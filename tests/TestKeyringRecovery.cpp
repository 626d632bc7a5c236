#include "TestKeychain.h"
#include "KeychainCall.h"
#include "PrivateKeyring.h"
#include "TestEnvironment.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/KeychainStorage.h"
#include "utilities/Settings.h"

#include <QtTest>

// A real gnome-keyring that goes away under the app: its daemon restarted,
// its collection locked. Each run starts a bus and a keyring of its own (with
// their own folders), points this process at that bus before anything here
// speaks D-Bus, and stops only the processes it started: the keyring of
// scripts/run-tests.sh, which other tests use meanwhile, is never touched,
// and neither is a user's. A locked collection asks for its password through
// a prompt; the bus runs without a display, so no prompt window appears and
// the keyring refuses at once, as it does when the user cancels it.
namespace {
bool call(const std::function<void(KeychainStorage::ResultCompletion)>& start)
{
    return waitForKeychainJob(start, 60000);
}

KeychainStorage::KeyRead readKey(AIProvider provider)
{
    std::optional<KeychainStorage::KeyRead> read;
    testKeychain().readAIApiKey(provider, [&](const KeychainStorage::KeyRead& result) { read = result; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 60000); }();
    return read.value_or(KeychainStorage::KeyRead{true, std::nullopt});
}
} // namespace

class TestKeyringRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void restartedDaemonIsReachedAgain();
    void lockedCollectionRefusesThenTheNextSaveWorks();

private:
    PrivateKeyring m_keyring;
};

void TestKeyringRecovery::initTestCase()
{
    if (qEnvironmentVariable("QUILLOMARCH_PRIVATE_KEYRING") != "1") {
        QSKIP("needs the private session of scripts/run-tests.sh");
    }
    const QString fault = m_keyring.start();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Before the first keyring call, so this process never reaches another bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_keyring.address());
    testKeychain().setJobTimeLimitMs(10000);
}

void TestKeyringRecovery::cleanupTestCase()
{
    testKeychain().setJobTimeLimitMs(KeychainStorage::defaultJobTimeLimitMs);
}

// The connection held since before the restart names a session the new
// daemon never opened: every call failed ("The session does not exist")
// until the app was restarted.
void TestKeyringRecovery::restartedDaemonIsReachedAgain()
{
    AIConfigStore store{testKeychain()};
    store.setProvider(AIProvider::deepSeek);
    QVERIFY(call([&](auto done) { store.setApiKey("sk-before-restart", done); }));
    QCOMPARE(readKey(AIProvider::deepSeek).key, std::optional<QString>("sk-before-restart"));

    m_keyring.stopKeyring();
    QVERIFY(m_keyring.startKeyring());

    const KeychainStorage::KeyRead read = readKey(AIProvider::deepSeek);
    QVERIFY2(!read.failed, "the first call after the restart reaches the new daemon");
    QCOMPARE(read.key, std::optional<QString>("sk-before-restart"));
    QVERIFY(call([&](auto done) { store.setApiKey("sk-after-restart", done); }));
    QCOMPARE(readKey(AIProvider::deepSeek).key, std::optional<QString>("sk-after-restart"));
    QVERIFY(call([&](auto done) { store.clearApiKey(done); }));
}

// A save into a locked collection fails and says so (the AI pane shows it);
// once the keyring is unlocked again, the next save works without a restart.
void TestKeyringRecovery::lockedCollectionRefusesThenTheNextSaveWorks()
{
    QVERIFY(m_keyring.lock());
    AIConfigStore store{testKeychain()};
    store.setProvider(AIProvider::openAI);
    QVERIFY2(!call([&](auto done) { store.setApiKey("sk-while-locked", done); }),
             "a locked collection takes no key");

    // Unlocked the way a session does it: the daemon started with the password.
    m_keyring.stopKeyring();
    QVERIFY(m_keyring.startKeyring());
    QVERIFY(call([&](auto done) { store.setApiKey("sk-unlocked", done); }));
    QCOMPARE(readKey(AIProvider::openAI).key, std::optional<QString>("sk-unlocked"));
    QVERIFY(call([&](auto done) { store.clearApiKey(done); }));
}

QUILLOMARCH_TEST_MAIN(TestKeyringRecovery)
#include "TestKeyringRecovery.moc"
