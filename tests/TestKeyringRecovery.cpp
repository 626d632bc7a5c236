#include "TestKeychain.h"
#include "KeychainCall.h"
#include "TestEnvironment.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/KeychainStorage.h"
#include "utilities/Settings.h"

#include <QProcess>
#include <QTemporaryDir>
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
const QByteArray password = "quillomarch-test";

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
    bool startKeyring();
    void stopKeyring();
    bool busAnswers(const QStringList& arguments, QByteArray* reply = nullptr) const;

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QProcess m_bus;
    QProcess m_keyring;
};

void TestKeyringRecovery::initTestCase()
{
    if (qEnvironmentVariable("QUILLOMARCH_PRIVATE_KEYRING") != "1") {
        QSKIP("needs the private session of scripts/run-tests.sh");
    }
    QVERIFY(m_dir.isValid());
    for (const char* folder : {"home", "runtime"}) {
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
    }
    QVERIFY(QFile::setPermissions(m_dir.filePath("runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert("HOME", m_dir.filePath("home"));
    m_environment.insert("XDG_DATA_HOME", m_dir.filePath("home/.local/share"));
    m_environment.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
    // No display for what the bus starts: an unlock prompt fails at once
    // instead of opening a window over the other tests.
    m_environment.remove("DISPLAY");
    m_environment.remove("WAYLAND_DISPLAY");

    m_bus.setProcessEnvironment(m_environment);
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY2(m_bus.waitForStarted(10000), "dbus-daemon is missing");
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    m_environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
    // Before the first keyring call, so this process never reaches another bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(startKeyring());
    testKeychain().setJobTimeLimitMs(10000);
}

void TestKeyringRecovery::cleanupTestCase()
{
    testKeychain().setJobTimeLimitMs(KeychainStorage::defaultJobTimeLimitMs);
    stopKeyring();
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(10000)) {
            m_bus.kill();
            m_bus.waitForFinished(10000);
        }
    }
}

bool TestKeyringRecovery::busAnswers(const QStringList& arguments, QByteArray* reply) const
{
    QProcess send;
    send.setProcessEnvironment(m_environment);
    send.start("dbus-send", QStringList{"--session", "--print-reply"} + arguments);
    if (!send.waitForFinished(20000)) {
        send.kill();
        send.waitForFinished();
        return false;
    }
    if (reply) {
        *reply = send.readAllStandardOutput();
    }
    return send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0;
}

bool TestKeyringRecovery::startKeyring()
{
    m_keyring.setProcessEnvironment(m_environment);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keyring.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!m_keyring.waitForStarted(10000)) {
        return false;
    }
    m_keyring.write(password);
    m_keyring.closeWriteChannel();
    // Up once it owns the Secret Service's name on our bus.
    const QStringList hasOwner{"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"};
    QByteArray reply;
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (busAnswers(hasOwner, &reply) && reply.contains("boolean true")) {
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

void TestKeyringRecovery::stopKeyring()
{
    if (m_keyring.state() == QProcess::NotRunning) {
        return;
    }
    m_keyring.terminate();
    if (!m_keyring.waitForFinished(10000)) {
        m_keyring.kill();
        m_keyring.waitForFinished(10000);
    }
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

    stopKeyring();
    QVERIFY(startKeyring());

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
    QVERIFY(busAnswers({"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                        "org.freedesktop.Secret.Service.Lock",
                        "array:objpath:/org/freedesktop/secrets/collection/login"}));
    AIConfigStore store{testKeychain()};
    store.setProvider(AIProvider::openAI);
    QVERIFY2(!call([&](auto done) { store.setApiKey("sk-while-locked", done); }),
             "a locked collection takes no key");

    // Unlocked the way a session does it: the daemon started with the password.
    stopKeyring();
    QVERIFY(startKeyring());
    QVERIFY(call([&](auto done) { store.setApiKey("sk-unlocked", done); }));
    QCOMPARE(readKey(AIProvider::openAI).key, std::optional<QString>("sk-unlocked"));
    QVERIFY(call([&](auto done) { store.clearApiKey(done); }));
}

QUILLOMARCH_TEST_MAIN(TestKeyringRecovery)
#include "TestKeyringRecovery.moc"
