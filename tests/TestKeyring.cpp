#include "TestKeychain.h"
#include "KeychainCall.h"
#include "TestEnvironment.h"

#include "platform/SecretStore.h"
#include "services/ai/AIConfigStore.h"
#include "services/ai/KeychainStorage.h"
#include "utilities/Settings.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

// Against the real keyring: the private gnome-keyring that scripts/run-tests.sh
// starts in its own D-Bus session. Never run against a user's own keyring,
// whose keys these tests would overwrite.
namespace {
QString secretTool(const QStringList& arguments, const QByteArray& input = QByteArray(), int* exitCode = nullptr)
{
    QProcess tool;
    tool.start("secret-tool", arguments);
    if (!input.isNull()) {
        tool.write(input);
    }
    tool.closeWriteChannel();
    tool.waitForFinished(10000);
    if (exitCode) {
        *exitCode = tool.exitCode();
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QString lookup(const QString& account)
{
    return secretTool({"lookup", "server", "com.quillomarch", "user", account});
}

bool call(const std::function<void(KeychainStorage::ResultCompletion)>& start)
{
    return waitForKeychainJob(start, 15000);
}
} // namespace

class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savedKeyLivesOnlyInTheKeyring();
    void olderSingleKeyMovesToTheProvider();
};

void TestKeyring::initTestCase()
{
    if (qEnvironmentVariable("QUILLOMARCH_PRIVATE_KEYRING") != "1") {
        QSKIP("needs the private keyring of scripts/run-tests.sh");
    }
}

void TestKeyring::savedKeyLivesOnlyInTheKeyring()
{
    const QString key = "sk-real-keyring-0042";
    {
        AIConfigStore store{testKeychain()};
        store.setEnabled(true);
        store.setProvider(AIProvider::deepSeek);
        QVERIFY(call([&](auto done) { store.setApiKey("  " + key + "\n", done); }));
        QVERIFY(store.hasValidConfig());
    }
    QCOMPARE(lookup("ai_api_key_deepseek"), key);

    // A fresh start learns from the keyring that the provider has a key.
    AIConfigStore restarted{testKeychain()};
    QTRY_VERIFY_WITH_TIMEOUT(restarted.hasValidConfig(), 15000);

    // Not in the settings, not in any file of ours.
    QDirIterator files(TestEnvironment::home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.size() < 10 * 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
            QVERIFY2(!file.readAll().contains(key.toUtf8()), qPrintable(file.fileName()));
        }
    }

    QVERIFY(call([&](auto done) { restarted.clearApiKey(done); }));
    QVERIFY(!restarted.hasValidConfig());
    int exitCode = 0;
    secretTool({"lookup", "server", "com.quillomarch", "user", "ai_api_key_deepseek"}, QByteArray(), &exitCode);
    QVERIFY(exitCode != 0);
    // Removing a key that is not there succeeds.
    QVERIFY(call([&](auto done) { testKeychain().deleteAIApiKey(AIProvider::deepSeek, done); }));
}

void TestKeyring::olderSingleKeyMovesToTheProvider()
{
    // Written the way an older build of ours wrote it: through the same layer.
    QVERIFY(call([](auto done) {
        TestSecretStore::instance().write(KeychainStorage::service(), KeychainStorage::legacyAccount(), "sk-older", done);
    }));
    QCOMPARE(lookup("ai_api_key"), QString("sk-older"));

    bool done = false;
    std::optional<QString> key;
    testKeychain().getAIApiKey(AIProvider::openAI, [&](std::optional<QString> result) {
        key = result;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    QCOMPARE(key, std::optional<QString>("sk-older"));
    QCOMPARE(lookup("ai_api_key_openai"), QString("sk-older"));
    QCOMPARE(lookup("ai_api_key"), QString());
    QVERIFY(call([&](auto finished) { testKeychain().deleteAIApiKey(AIProvider::openAI, finished); }));
}

QUILLOMARCH_TEST_MAIN(TestKeyring)
#include "TestKeyring.moc"
