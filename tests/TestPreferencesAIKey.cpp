#include "LogCapture.h"
#include "PreferencesFixture.h"
#include "TestEnvironment.h"

#include "services/ai/KeychainStorage.h"
#include "utilities/Settings.h"
#include "views/preferences/AIPane.h"
#include "views/preferences/PreferencesView.h"
#include "views/widgets/ToggleSwitch.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The AI pane's key field over an in-memory keyring: what is saved, removed
// and refused, what the pane says when the keyring fails, and the link to
// each provider's key page.
class TestPreferencesAIKey : public QObject, private PreferencesFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keyFieldRules();
    void keyRefusedKeepsTheText();
    void providerChangeFromElsewhereEmptiesTheField();
    void keyPageLink_data();
    void keyPageLink();
    void keyPageLinkLabelIsEscaped();
    void keyPageLinkIsALinkToAReader();
    void keyPageOpensThroughTheOpener();

private:
    QString storedKey(AIProvider provider) const;
    bool keyRowShown() const;
};

void TestPreferencesAIKey::init()
{
    initFixture();
}

void TestPreferencesAIKey::cleanup()
{
    cleanupFixture();
}

QString TestPreferencesAIKey::storedKey(AIProvider provider) const
{
    return QString::fromUtf8(
        m_rig->keyring.items.value({KeychainStorage::service(), KeychainStorage::account(provider)}));
}

bool TestPreferencesAIKey::keyRowShown() const
{
    return m_view->findChild<QWidget*>("storedKeyRow")->isVisibleTo(m_view.get());
}

void TestPreferencesAIKey::keyFieldRules()
{
    LogCapture log;
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    auto* field = find<QLineEdit>("apiKeyField");
    auto* save = find<QPushButton>("saveKeyButton");
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QTRY_VERIFY(m_rig->keyring.readCount > 0);
    QVERIFY(field->isVisible());
    QVERIFY(!keyRowShown());

    // An empty field: neither Save nor Return asks the keyring anything.
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(20);
    QCOMPARE(m_rig->keyring.writeCount + m_rig->keyring.removeCount, 0);

    // Only blanks: the store removes the provider's key; the field stays with its text.
    field->setFocus();
    QTest::keyClicks(field, "   ");
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(m_rig->keyring.removeCount, 1);
    QTest::qWait(20);
    QVERIFY(field->isVisible());
    QCOMPARE(field->text(), QString("   "));

    // A key with blanks around it is stored without them; the bullets replace the field.
    field->clear();
    QTest::keyClicks(field, "  gm-secret-1 ");
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(keyRowShown());
    QCOMPARE(storedKey(AIProvider::gemini), QString("gm-secret-1"));
    QVERIFY(!field->isVisible());
    QCOMPARE(find<QLabel>("maskedKey")->text(), QString::fromUtf8("••••••••••••"));

    // Unsaved text is gone after a provider change; OpenAI has no key yet.
    auto* picker = find<QComboBox>("providerPicker");
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    QTRY_VERIFY(!keyRowShown());
    QCOMPARE(field->text(), QString());
    QTest::keyClicks(field, "sk-openai-2");
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(keyRowShown());
    QCOMPARE(storedKey(AIProvider::openAI), QString("sk-openai-2"));

    // Back to Gemini: its own key is still there.
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    QTRY_COMPARE(m_rig->config.provider(), AIProvider::gemini);
    QTRY_VERIFY(keyRowShown());

    // Clear removes Gemini's key only, and empties the field.
    QTest::mouseClick(find<QPushButton>("clearKeyButton"), Qt::LeftButton);
    QTRY_VERIFY(!keyRowShown());
    QCOMPARE(field->text(), QString());
    QCOMPARE(storedKey(AIProvider::gemini), QString());
    QCOMPARE(storedKey(AIProvider::openAI), QString("sk-openai-2"));

    // No label anywhere shows the keys, and the settings file holds none.
    for (QLabel* label : m_view->findChildren<QLabel*>()) {
        QVERIFY(!label->text().contains("secret") && !label->text().contains("openai-2"));
    }
    QFile settingsFile(Settings::shared().filePath());
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray stored = settingsFile.readAll();
    QVERIFY(!stored.contains("secret") && !stored.contains("openai-2"));
    QVERIFY(!log.lines().join('\n').contains("secret") && !log.lines().join('\n').contains("openai-2"));

    // A new view of a provider with a key shows the bullets, never the key.
    m_rig->config.setProvider(AIProvider::openAI);
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    QTRY_VERIFY(keyRowShown());
    QCOMPARE(find<QLineEdit>("apiKeyField")->text(), QString());
}

void TestPreferencesAIKey::keyRefusedKeepsTheText()
{
    const auto problem = [this] {
        auto* box = find<QWidget>("keyringProblem");
        return box && box->isVisibleTo(m_view.get()) ? find<QLabel>("keyringProblemText")->text() : QString();
    };
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    auto* field = find<QLineEdit>("apiKeyField");
    m_rig->keyring.failWrites = true;
    field->setText("sk-kept");
    QTest::mouseClick(find<QPushButton>("saveKeyButton"), Qt::LeftButton);
    QTRY_VERIFY(m_rig->keyring.writeCount >= 1);
    // Said in the pane, not only logged nowhere: the button did something.
    QTRY_COMPARE(problem(), QString("Could not save the key in the keyring. It may be locked or not running; "
                                    "try again."));
    QVERIFY(field->isVisible());
    QCOMPARE(field->text(), QString("sk-kept"));
    const int writes = m_rig->keyring.writeCount;

    // A key with a control character inside is refused by the store, and kept here too.
    m_rig->keyring.failWrites = false;
    field->setText(QString("sk-") + QChar(0x07) + "bell");
    QTest::mouseClick(find<QPushButton>("saveKeyButton"), Qt::LeftButton);
    QTRY_COMPARE(problem(), QString("This key was not saved: it contains a control character."));
    QCOMPARE(m_rig->keyring.writeCount, writes);
    QVERIFY(field->isVisible());
    QCOMPARE(field->text().size(), 8);

    // A failed removal leaves the bullets.
    m_rig->keyring.items[{KeychainStorage::service(), KeychainStorage::account(AIProvider::gemini)}] = "gm-1";
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    QTRY_VERIFY(keyRowShown());
    m_rig->keyring.failRemoves = true;
    find<QLineEdit>("apiKeyField")->setText("typed");
    QTest::mouseClick(find<QPushButton>("clearKeyButton"), Qt::LeftButton);
    QCOMPARE(find<QLineEdit>("apiKeyField")->text(), QString());
    QTRY_VERIFY(m_rig->keyring.removeCount >= 1);
    QTRY_COMPARE(problem(), QString("Could not remove the key from the keyring. It may be locked or not running; "
                                    "try again."));
    QVERIFY(keyRowShown());

    // A keyring that cannot be read says so; the next save that works clears it.
    m_rig->keyring.failRemoves = false;
    m_rig->keyring.items.clear();
    m_rig->keyring.failReads = true;
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    QTRY_COMPARE(problem(), QString("Could not read the keyring, so a saved key may not show here. It may be "
                                    "locked or not running."));
    m_rig->keyring.failReads = false;
    find<QLineEdit>("apiKeyField")->setText("sk-fine");
    QTest::mouseClick(find<QPushButton>("saveKeyButton"), Qt::LeftButton);
    QTRY_VERIFY(keyRowShown());
    QTRY_COMPARE(problem(), QString());
}

void TestPreferencesAIKey::providerChangeFromElsewhereEmptiesTheField()
{
    makeView();
    auto* field = find<QLineEdit>("apiKeyField");
    field->setText("half typed");
    m_rig->config.setEnabled(true);
    QCOMPARE(field->text(), QString("half typed"));
    m_rig->config.setProvider(AIProvider::deepSeek);
    QCOMPARE(field->text(), QString());
    QCOMPARE(find<QComboBox>("providerPicker")->currentText(), QString("DeepSeek"));
    QVERIFY(find<ToggleSwitch>("aiEnabledSwitch")->isChecked());
}

void TestPreferencesAIKey::keyPageLink_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");

    QTest::newRow("OpenAI") << int(AIProvider::openAI) << "platform.openai.com"
                            << "Get API key: platform.openai.com"
                            << "https://platform.openai.com/api-keys";
    QTest::newRow("Gemini") << int(AIProvider::gemini) << "aistudio.google.com"
                            << "Get API key: aistudio.google.com (free tier)"
                            << "https://aistudio.google.com/apikey";
    QTest::newRow("DeepSeek, no path") << int(AIProvider::deepSeek) << "platform.deepseek.com"
                                       << "Get API key: platform.deepseek.com (free tier)"
                                       << "https://platform.deepseek.com";
    QTest::newRow("host with a path") << int(AIProvider::openAI) << "evil.test/x?y"
                                      << "Get API key: evil.test/x?y"
                                      << "";
    QTest::newRow("host with a port") << int(AIProvider::openAI) << "keys.test:8443"
                                      << "Get API key: keys.test:8443"
                                      << "";
    QTest::newRow("blank inside") << int(AIProvider::gemini) << "a b.test"
                                  << "Get API key: a b.test (free tier)"
                                  << "";
    QTest::newRow("empty") << int(AIProvider::deepSeek) << ""
                           << "Get API key:  (free tier)"
                           << "";
}

void TestPreferencesAIKey::keyPageLink()
{
    QFETCH(int, provider);
    QFETCH(QString, host);
    QFETCH(QString, text);
    QFETCH(QString, url);
    const AIPane::KeyPageLink link = AIPane::keyPageLink(AIProvider(provider), host);
    QCOMPARE(link.text, text);
    QCOMPARE(link.url.toString(), url);
    QCOMPARE(link.url.isValid(), !url.isEmpty());
}

void TestPreferencesAIKey::keyPageLinkLabelIsEscaped()
{
    Settings::shared().setValue(SettingsKeys::geminiKeyPageHost, "<b>x</b>");
    makeView();
    auto* label = find<QLabel>("keyPageLink");
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QString("Get API key: <b>x</b> (free tier)"));
    Settings::shared().remove(SettingsKeys::geminiKeyPageHost);

    m_rig->config.setProvider(AIProvider::openAI);
    QCOMPARE(label->textFormat(), Qt::RichText);
    QCOMPARE(
        label->text(),
        QString("<a href=\"https://platform.openai.com/api-keys\">Get API key: platform.openai.com</a>"));
}

// A reader meets the key page as a link, whose action opens the page as a
// click does; a host that makes no address leaves plain text.
void TestPreferencesAIKey::keyPageLinkIsALinkToAReader()
{
    m_rig->config.setProvider(AIProvider::openAI);
    makeView();
    auto* label = find<QLabel>("keyPageLink");
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(label);
    QVERIFY(node);
    QCOMPARE(node->role(), QAccessible::Link);
    QCOMPARE(node->text(QAccessible::Name), QString("Get API key: platform.openai.com"));
    QVERIFY(node->state().linked);
    QAccessibleActionInterface* action = node->actionInterface();
    QVERIFY(action);
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_rig->opener.opened, QList<QUrl>{QUrl("https://platform.openai.com/api-keys")});

    Settings::shared().setValue(SettingsKeys::geminiKeyPageHost, "bad host");
    m_rig->config.setProvider(AIProvider::gemini);
    QCOMPARE(node->role(), QAccessible::StaticText);
    QVERIFY(node->actionInterface()->actionNames().isEmpty());
    Settings::shared().remove(SettingsKeys::geminiKeyPageHost);
}

// The key page is the one address the pane opens, and it goes through the
// app's opener: Return on the link and a click on it each open it once.
void TestPreferencesAIKey::keyPageOpensThroughTheOpener()
{
    m_rig->config.setProvider(AIProvider::openAI);
    makeView();
    auto* label = find<QLabel>("keyPageLink");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(label, &enter);
    emit label->linkActivated(QStringLiteral("https://platform.openai.com/api-keys"));
    const QUrl page(QStringLiteral("https://platform.openai.com/api-keys"));
    QCOMPARE(m_rig->opener.opened, (QList<QUrl>{page, page}));
    QVERIFY(m_rig->opener.refused.isEmpty());
}

QUILLOMARCH_GUITEST_MAIN(TestPreferencesAIKey)
#include "TestPreferencesAIKey.moc"
