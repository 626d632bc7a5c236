/*
 * Checks the AI settings store and the keychain layer under it against an in-memory keyring made
 * fresh for each test. init() removes the two stored settings, so each store starts as on a first
 * run. cleanup() drains any keyring call still queued before that keyring is destroyed. readKey()
 * and setKey() turn the callback calls into plain return values by waiting for the callback. Tests
 * seed and inspect the keyring's items directly, set its failure flags, and follow what the store
 * and the keychain read, write and report.
 */
#include "TestKeychain.h"
#include "FakeSecretStore.h"
#include "TestEnvironment.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/KeychainStorage.h"
#include "utilities/Settings.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// The item holding a provider's key: a fixed service name with the account name KeychainStorage
// gives that provider.
FakeSecretStore::Key itemOf(AIProvider provider)
{
    return {QStringLiteral("com.quillomarch"), KeychainStorage::account(provider)};
}
// One item shared by all providers. The legacy tests show the first provider read takes it over.
const FakeSecretStore::Key legacyItem{QStringLiteral("com.quillomarch"), QStringLiteral("ai_api_key")};

std::optional<QString> readKey(AIProvider provider)
{
    bool done = false;
    std::optional<QString> result;
    testKeychain().getAIApiKey(provider, [&](std::optional<QString> key) {
        result = key;
        done = true;
    });
    // QTRY_VERIFY returns with no value when it fails, which would not compile in a function that
    // returns a value, so the wait runs inside a lambda that returns void.
    [&] { QTRY_VERIFY(done); }();
    return result;
}

bool setKey(AIConfigStore& store, const QString& key)
{
    bool done = false;
    bool ok = false;
    store.setApiKey(key, [&](bool result) {
        ok = result;
        done = true;
    });
    [&] { QTRY_VERIFY(done); }();
    return ok;
}
} // namespace

class TestAIConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void providerValues_data();
    void providerValues();
    void firstStartIsOffWithGemini();
    void unknownStoredProviderGivesGemini();
    void settingsAreSavedOnEveryAssignment();

    void cleanApiKey_data();
    void cleanApiKey();
    void setApiKeyStoresTheCleanedKey_data();
    void setApiKeyStoresTheCleanedKey();
    void refusedOrFailedKeyTellsNoOne_data();
    void refusedOrFailedKeyTellsNoOne();
    void clearApiKeySucceedsWithoutAKey();

    void switchedOffNeverReadsTheKeyring();
    void keyStateLoadsWhenSwitchedOnAndFollowsTheProvider();

    void legacyKeyMovesToTheFirstProviderRead();
    void legacyKeyStaysWhenTheMoveFails();
    void storedKeyThatIsNotUtf8ReadsAsMissing();
    void storedKeyIsTrimmedOnRead();

    void lostConnectionIsOpenedAfreshWithinTheCall_data();
    void lostConnectionIsOpenedAfreshWithinTheCall();
    void keyringThatNeverAnswersIsGivenUp();
    void failedReadIsToldFromAMissingKey();

private:
    std::unique_ptr<FakeSecretStore> m_keyring;
};

void TestAIConfig::init()
{
    Settings::shared().remove(SettingsKeys::aiInsightsEnabled);
    Settings::shared().remove(SettingsKeys::aiProvider);
    m_keyring = std::make_unique<FakeSecretStore>();
}

void TestAIConfig::cleanup()
{
    // Keyring calls run in order: once this read is answered, no call left
    // over from the test can reach the next test's keyring.
    m_keyring->hang = false;
    // This also waits out a call that a test left hanging, because hang is cleared first.
    readKey(AIProvider::openAI);
    // keyringThatNeverAnswersIsGivenUp lowers this limit, and the limit outlives the test, so it
    // is put back here.
    testKeychain().setJobTimeLimitMs(KeychainStorage::defaultJobTimeLimitMs);
    m_keyring.reset();
}

void TestAIConfig::providerValues_data()
{
    QTest::addColumn<QString>("raw");
    // A row with -1 must fail to parse. In that case the other columns are not checked.
    QTest::addColumn<int>("provider"); // -1: no provider
    QTest::addColumn<QString>("title");
    QTest::newRow("openai") << "openai" << int(AIProvider::openAI) << "OpenAI (ChatGPT)";
    QTest::newRow("gemini") << "gemini" << int(AIProvider::gemini) << "Google Gemini";
    QTest::newRow("deepseek") << "deepseek" << int(AIProvider::deepSeek) << "DeepSeek";
    QTest::newRow("case matters") << "Gemini" << -1 << "";
    QTest::newRow("unknown") << "claude" << -1 << "";
}

void TestAIConfig::providerValues()
{
    QFETCH(QString, raw);
    QFETCH(int, provider);
    QFETCH(QString, title);
    // Parsing is case-sensitive: "Gemini" gives no provider. A valid row must also round-trip to
    // its raw text and its display name.
    const std::optional<AIProvider> parsed = AIProviders::fromRawValue(raw);
    if (provider < 0) {
        QVERIFY(!parsed);
        return;
    }
    QCOMPARE(int(*parsed), provider);
    QCOMPARE(AIProviders::rawValue(*parsed), raw);
    QCOMPARE(AIProviders::displayName(*parsed), title);
    QCOMPARE(AIProviders::allCases(), (QList<AIProvider>{AIProvider::openAI, AIProvider::gemini, AIProvider::deepSeek}));
}

void TestAIConfig::firstStartIsOffWithGemini()
{
    // With both settings removed, the store starts switched off on gemini. Constructing it writes
    // nothing to the settings file.
    AIConfigStore store{testKeychain()};
    QVERIFY(!store.isEnabled());
    QCOMPARE(store.provider(), AIProvider::gemini);
    QVERIFY(!store.hasValidConfig());
    QVERIFY(!Settings::shared().contains(SettingsKeys::aiInsightsEnabled));
    QVERIFY(!Settings::shared().contains(SettingsKeys::aiProvider));
}

void TestAIConfig::unknownStoredProviderGivesGemini()
{
    Settings::shared().setValue(SettingsKeys::aiProvider, QStringLiteral("claude"));
    AIConfigStore store{testKeychain()};
    // An unknown stored value falls back to gemini only in memory. The stored text stays until
    // setProvider writes over it.
    QCOMPARE(store.provider(), AIProvider::gemini);
    QCOMPARE(Settings::shared().value(SettingsKeys::aiProvider), QStringLiteral("claude"));
    store.setProvider(AIProvider::deepSeek);
    QCOMPARE(Settings::shared().value(SettingsKeys::aiProvider), QStringLiteral("deepseek"));
}

void TestAIConfig::settingsAreSavedOnEveryAssignment()
{
    AIConfigStore store{testKeychain()};
    QSignalSpy changed(&store, &AIConfigStore::changed);
    store.setEnabled(true);
    store.setProvider(AIProvider::openAI);
    // One changed signal per assignment. A second store then reads both values back from the
    // settings.
    QCOMPARE(changed.count(), 2);
    AIConfigStore reread{testKeychain()};
    QVERIFY(reread.isEnabled());
    QCOMPARE(reread.provider(), AIProvider::openAI);
}

void TestAIConfig::cleanApiKey_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("stored");
    const int store = int(AIConfigStore::KeyAction::store);
    const int remove = int(AIConfigStore::KeyAction::remove);
    const int refuse = int(AIConfigStore::KeyAction::refuse);
    QTest::newRow("plain") << "sk-abc" << store << "sk-abc";
    QTest::newRow("spaces around") << "  sk-abc  " << store << "sk-abc";
    QTest::newRow("tabs around") << "\tsk-abc\t" << store << "sk-abc";
    QTest::newRow("pasted with a line break") << "sk-abc\n" << store << "sk-abc";
    QTest::newRow("pasted with CR LF") << "\r\nsk-abc\r\n" << store << "sk-abc";
    // After trimming, nothing is left, so the key is removed rather than stored.
    QTest::newRow("empty") << "" << remove << "";
    QTest::newRow("spaces only") << "   " << remove << "";
    QTest::newRow("line breaks only") << "\n\r\n" << remove << "";
    // A control character that trimming can't reach makes the key refused, and the cleaned text is
    // empty.
    QTest::newRow("line break inside") << "sk-a\nbc" << refuse << "";
    QTest::newRow("control character inside") << QString("sk-a") + QChar(0x01) + "bc" << refuse << "";
    QTest::newRow("escape inside") << QString("sk-a") + QChar(0x1B) + "bc" << refuse << "";
}

void TestAIConfig::cleanApiKey()
{
    QFETCH(QString, input);
    QFETCH(int, action);
    QFETCH(QString, stored);
    const AIConfigStore::CleanedKey cleaned = AIConfigStore::cleanApiKey(input);
    QCOMPARE(int(cleaned.action), action);
    QCOMPARE(cleaned.text, stored);
}

void TestAIConfig::setApiKeyStoresTheCleanedKey_data()
{
    QTest::addColumn<bool>("keyBefore");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("stored"); // empty: no item afterwards
    QTest::newRow("trimmed key") << false << "  sk-new \n" << "sk-new";
    QTest::newRow("replaces old key") << true << "sk-new" << "sk-new";
    QTest::newRow("blank removes key") << true << "  \t " << "";
    QTest::newRow("blank without key") << false << "   " << "";
}

void TestAIConfig::setApiKeyStoresTheCleanedKey()
{
    QFETCH(bool, keyBefore);
    QFETCH(QString, input);
    QFETCH(QString, stored);
    if (keyBefore) {
        // A new store is on gemini, so every check here is on gemini's item.
        m_keyring->items.insert(itemOf(AIProvider::gemini), "sk-old");
    }
    AIConfigStore store{testKeychain()};
    store.setEnabled(true);
    QSignalSpy changed(&store, &AIConfigStore::changed);
    // A blank key with no item to delete still reports success.
    QVERIFY(setKey(store, input));
    QVERIFY(changed.count() >= 1);
    QCOMPARE(m_keyring->items.contains(itemOf(AIProvider::gemini)), !stored.isEmpty());
    QCOMPARE(QString::fromUtf8(m_keyring->items.value(itemOf(AIProvider::gemini))), stored);
    QCOMPARE(store.hasValidConfig(), !stored.isEmpty());
    // Nothing of the key reaches the settings file.
    QFile settingsFile(Settings::shared().filePath());
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    // Any stored key would contain "sk-", so finding none shows no key text was written there.
    QVERIFY(!settingsFile.readAll().contains("sk-"));
}

void TestAIConfig::refusedOrFailedKeyTellsNoOne_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("failWrites");
    QTest::addColumn<bool>("failRemoves");
    QTest::newRow("control character") << "sk-a\x07" "b" << false << false;
    QTest::newRow("keyring write fails") << "sk-new" << true << false;
    // A single space cleans to a removal, so this row fails through the keyring's delete, not its
    // write.
    QTest::newRow("keyring delete fails") << " " << false << true;
}

void TestAIConfig::refusedOrFailedKeyTellsNoOne()
{
    QFETCH(QString, input);
    QFETCH(bool, failWrites);
    QFETCH(bool, failRemoves);
    m_keyring->items.insert(itemOf(AIProvider::gemini), "sk-old");
    AIConfigStore store{testKeychain()};
    store.setEnabled(true);
    // Waits for the store's first keyring read to finish, so the failure flags below don't hit
    // that read.
    QTRY_VERIFY(store.hasValidConfig());
    m_keyring->failWrites = failWrites;
    m_keyring->failRemoves = failRemoves;
    QSignalSpy changed(&store, &AIConfigStore::changed);
    // Each row fails differently: refused input, a failed write, a failed delete. In each the
    // caller gets false, no signal fires, the old key stays and the config stays valid.
    QVERIFY(!setKey(store, input));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_keyring->items.value(itemOf(AIProvider::gemini)), QByteArray("sk-old"));
    QVERIFY(store.hasValidConfig());
}

void TestAIConfig::clearApiKeySucceedsWithoutAKey()
{
    m_keyring->items.insert(itemOf(AIProvider::openAI), "sk-openai");
    AIConfigStore store{testKeychain()};
    store.setEnabled(true); // provider gemini has no key
    bool result = false;
    bool done = false;
    // Removing an item that doesn't exist counts as success. Another provider's item is left
    // alone.
    store.clearApiKey([&](bool ok) {
        result = ok;
        done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(result);
    QVERIFY(m_keyring->items.contains(itemOf(AIProvider::openAI)));
}

void TestAIConfig::switchedOffNeverReadsTheKeyring()
{
    m_keyring->items.insert(itemOf(AIProvider::gemini), "sk-gemini");
    AIConfigStore store{testKeychain()};
    store.setProvider(AIProvider::openAI);
    // The store is switched off, so changing provider starts no read. processEvents lets any read
    // that was queued run before readCount is checked.
    store.setProvider(AIProvider::gemini);
    QCoreApplication::processEvents();
    QVERIFY(!store.hasValidConfig());
    QCOMPARE(m_keyring->readCount, 0);
}

void TestAIConfig::keyStateLoadsWhenSwitchedOnAndFollowsTheProvider()
{
    m_keyring->items.insert(itemOf(AIProvider::openAI), "sk-openai");
    Settings::shared().setValue(SettingsKeys::aiInsightsEnabled, true);
    Settings::shared().setValue(SettingsKeys::aiProvider, QStringLiteral("openai"));
    AIConfigStore store{testKeychain()};
    QSignalSpy validity(&store, &AIConfigStore::hasValidConfigChanged);
    // Until the keyring answers the store does not claim a key.
    QVERIFY(!store.hasValidConfig());
    // The first change of validity, from false to true, arrives once the keyring answers.
    QTRY_VERIFY(store.hasValidConfig());
    QCOMPARE(validity.count(), 1);

    store.setProvider(AIProvider::deepSeek);
    QVERIFY(!store.hasValidConfig());
    store.setProvider(AIProvider::openAI);
    // Counts so far: 1 when the key loaded, 2 on moving to deepSeek, 3 on moving back with no new
    // read.
    QVERIFY(store.hasValidConfig()); // known already: no wait, no key entered again

    store.setEnabled(false);
    QVERIFY(!store.hasValidConfig());
    // Switching off is the fourth change, and it reports false.
    QCOMPARE(validity.count(), 4);
    QCOMPARE(validity.last().at(0).toBool(), false);
}

void TestAIConfig::legacyKeyMovesToTheFirstProviderRead()
{
    m_keyring->items.insert(legacyItem, "sk-legacy");
    // The legacy key is copied to gemini's item and then deleted. openAI then finds no key, and
    // gemini reads its own item.
    QCOMPARE(readKey(AIProvider::gemini), std::optional<QString>("sk-legacy"));
    QCOMPARE(m_keyring->items.value(itemOf(AIProvider::gemini)), QByteArray("sk-legacy"));
    QVERIFY(!m_keyring->items.contains(legacyItem));
    QCOMPARE(readKey(AIProvider::openAI), std::nullopt);
    QCOMPARE(readKey(AIProvider::gemini), std::optional<QString>("sk-legacy"));
}

void TestAIConfig::legacyKeyStaysWhenTheMoveFails()
{
    m_keyring->items.insert(legacyItem, "sk-legacy");
    m_keyring->failWrites = true;
    // The read still returns the legacy key even though moving it failed. The legacy item stays,
    // so a later read can try the move again.
    QCOMPARE(readKey(AIProvider::gemini), std::optional<QString>("sk-legacy"));
    QVERIFY(m_keyring->items.contains(legacyItem));
    QVERIFY(!m_keyring->items.contains(itemOf(AIProvider::gemini)));
}

void TestAIConfig::storedKeyThatIsNotUtf8ReadsAsMissing()
{
    m_keyring->items.insert(itemOf(AIProvider::gemini), QByteArray("sk-\xff\xfe"));
    // A provider item that reads as missing does not block the legacy fallback on the next read.
    QCOMPARE(readKey(AIProvider::gemini), std::nullopt);
    m_keyring->items.insert(legacyItem, "sk-legacy");
    QCOMPARE(readKey(AIProvider::gemini), std::optional<QString>("sk-legacy"));
}

void TestAIConfig::storedKeyIsTrimmedOnRead()
{
    // An older version stored keys with their line break; sent as it is, it
    // would break the request header.
    m_keyring->items.insert(legacyItem, "sk-legacy\n");
    // The read goes through deepSeek, which has no item of its own, so the trimmed value comes
    // from the legacy fallback.
    QCOMPARE(readKey(AIProvider::deepSeek), std::optional<QString>("sk-legacy"));
}

void TestAIConfig::lostConnectionIsOpenedAfreshWithinTheCall_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("read") << "read";
    QTest::newRow("save") << "save";
    QTest::newRow("delete") << "delete";
}

// After the keyring's daemon restarted, every call through the connection
// held since failed until the app was restarted. A failed call now opens a
// new connection and is tried once more.
void TestAIConfig::lostConnectionIsOpenedAfreshWithinTheCall()
{
    QFETCH(QString, call);
    m_keyring->items.insert(itemOf(AIProvider::gemini), "sk-kept");
    // Each kind of call must still succeed within the same call, with exactly one reconnect. The
    // callback checks the keyring's state as it runs.
    m_keyring->lostConnection = true;
    bool done = false;
    bool ok = false;
    if (call == "read") {
        testKeychain().readAIApiKey(AIProvider::gemini, [&](const KeychainStorage::KeyRead& read) {
            ok = !read.failed && read.key == QStringLiteral("sk-kept");
            done = true;
        });
    } else if (call == "save") {
        testKeychain().saveAIApiKey("sk-new", AIProvider::gemini, [&](bool result) {
            ok = result && m_keyring->items.value(itemOf(AIProvider::gemini)) == "sk-new";
            done = true;
        });
    } else {
        testKeychain().deleteAIApiKey(AIProvider::gemini, [&](bool result) {
            ok = result && !m_keyring->items.contains(itemOf(AIProvider::gemini));
            done = true;
        });
    }
    QTRY_VERIFY(done);
    QVERIFY(ok);
    QCOMPARE(m_keyring->reconnectCount, 1);
}

// A keyring that takes a call and never answers (a prompt nobody sees, a
// daemon gone silent) held every later call for good: the key field stayed
// empty and Save did nothing. Past the time limit the call fails, and the
// next one runs on a fresh connection.
void TestAIConfig::keyringThatNeverAnswersIsGivenUp()
{
    // The job time limit is 200 ms, and each wait below allows 20 s. The save and the read both
    // queue behind the hanging call and must fail once the limit passes.
    testKeychain().setJobTimeLimitMs(200);
    m_keyring->hang = true;
    AIConfigStore store{testKeychain()};
    bool saveDone = false;
    // Starts at true, so only a callback that reports false passes the check below.
    bool saved = true;
    store.setApiKey("sk-waiting", [&](bool ok) {
        saved = ok;
        saveDone = true;
    });
    std::optional<KeychainStorage::KeyRead> read;
    testKeychain().readAIApiKey(AIProvider::gemini,
                                  [&](const KeychainStorage::KeyRead& result) { read = result; });
    QTRY_VERIFY_WITH_TIMEOUT(saveDone, 20000);
    QVERIFY(!saved);
    QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 20000);
    QVERIFY2(read->failed, "a read that got no answer is a failure, not a missing key");
    QVERIFY(m_keyring->reconnectCount >= 1);

    m_keyring->hang = false;
    // With the keyring answering again, a new save goes through and the item holds the new key.
    QVERIFY(setKey(store, "sk-answered"));
    QCOMPARE(m_keyring->items.value(itemOf(AIProvider::gemini)), QByteArray("sk-answered"));
}

void TestAIConfig::failedReadIsToldFromAMissingKey()
{
    std::optional<KeychainStorage::KeyRead> read;
    testKeychain().readAIApiKey(AIProvider::deepSeek,
                                  [&](const KeychainStorage::KeyRead& result) { read = result; });
    QTRY_VERIFY(read.has_value());
    // With no item, the read succeeds with no key. With failReads set, it is marked failed and has
    // no key, so a caller can tell the two apart.
    QVERIFY(!read->failed && !read->key);

    m_keyring->failReads = true;
    read.reset();
    testKeychain().readAIApiKey(AIProvider::deepSeek,
                                  [&](const KeychainStorage::KeyRead& result) { read = result; });
    QTRY_VERIFY(read.has_value());
    QVERIFY(read->failed && !read->key);
}

QUILLOMARCH_TEST_MAIN(TestAIConfig)
#include "TestAIConfig.moc"
