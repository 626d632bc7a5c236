#include "AIConfigFixture.h"
#include "DefinitionFixtures.h"
#include "DictionaryServiceRig.h"
#include "FakeWindows.h"
#include "TestEnvironment.h"
#include "TestSpeakers.h"

#include "JournalWait.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightCache.h"
#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"
#include "services/journal/JournalDraftAdder.h"
#include "services/journal/JournalKeptFile.h"
#include "utilities/Settings.h"
#include "views/card/AddToJournalButton.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/InlineDefinitionView.h"
#include "views/mainwindow/DefinitionTabContentView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {
const QByteArray freeDictionaryPath = "/api/v2/entries/en/";
const QByteArray wiktionaryPath = "/wiktionary/api/rest_v1/page/definition/";

QByteArray fixture(const QString& name)
{
    QFile file(TestEnvironment::dataDir() + QStringLiteral("/definitions/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int requestsTo(const LoopbackHttpServer& server, const QByteArray& prefix)
{
    int count = 0;
    for (const auto& request : server.requests()) {
        count += request.path().startsWith(prefix) ? 1 : 0;
    }
    return count;
}

AddToJournalButton* firstButtonIn(const QWidget& view, const QString& sectionKey)
{
    for (QWidget* section : view.findChildren<QWidget*>()) {
        const bool match = sectionKey.isEmpty() ? section->objectName() == "mainSection"
                                                : section->objectName() == "extraSection" &&
                                                      section->property("sourceKey").toString() == sectionKey;
        if (match) {
            const auto buttons = section->findChildren<AddToJournalButton*>();
            return buttons.isEmpty() ? nullptr : buttons.first();
        }
    }
    return nullptr;
}

struct Saved
{
    QString word;
    QString source;
    QString definition;
};
} // namespace

// A word tab against the loopback dictionary services: which requests each
// kind of main result makes, what the tab shows, what it saves, and that
// answers arriving after the tab is gone still land in its state.
class TestDefinitionTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void extraSourcesFollowTheMainResult_data();
    void extraSourcesFollowTheMainResult();
    void failedLookupIsFinalAndAsksNothingElse();
    void savesCarryTheTabsWordAndEachSourceTag();
    void showingTheTabAgainAsksNothing();
    void failedAddIsKeptAtQuitAndMadeAtTheNextStart();
    void addButtonFollowsTheJournalUntilTheAddLandsOrGoes_data();
    void addButtonFollowsTheJournalUntilTheAddLandsOrGoes();
    void lateInsightLandsAfterTheTabClosed();
    void insightComesWhenAIWasTurnedOnWhileTheTabWasAway();

private:
    std::unique_ptr<DictionaryServiceRig> m_rig;
    // AI as the settings have it, for the tests without a fixture of their own.
    std::unique_ptr<AIServicesRig> m_ai;
    QList<Saved> m_saved;
    MainWindowCallbacks callbacks();
    // With the AI services of a test's fixture, else with m_ai.
    std::unique_ptr<DefinitionTabContentView> showTab(const QSharedPointer<DefinitionTabState>& tab,
                                                      AIServicesRig* ai = nullptr);
};

void TestDefinitionTab::init()
{
    m_rig = std::make_unique<DictionaryServiceRig>();
    // One road for every test: a lookup answer that comes late still finds it.
    if (!m_ai)
        m_ai = std::make_unique<AIServicesRig>();
    // The page links of a Wiktionary answer must name Wiktionary, as the real host does.
    Settings::shared().setValue(SettingsKeys::wiktionaryBaseURL,
                                m_rig->server.baseUrl().toString() + "/wiktionary");
    m_rig->start();
    m_saved.clear();
}

void TestDefinitionTab::cleanup()
{
    m_rig.reset();
}

MainWindowCallbacks TestDefinitionTab::callbacks()
{
    MainWindowCallbacks c;
    c.onAddToJournal = [this](const JournalDraft& draft, JournalAddDone done) {
        m_saved.append({draft.word, draft.source, draft.definition});
        done({JournalAddResult::stored, {}});
    };
    return c;
}

std::unique_ptr<DefinitionTabContentView>
TestDefinitionTab::showTab(const QSharedPointer<DefinitionTabState>& tab, AIServicesRig* ai)
{
    AIServicesRig& services = ai ? *ai : *m_ai;
    auto view = std::make_unique<DefinitionTabContentView>(tab, callbacks(), m_rig->service(),
                                                           services.config, services.road, testSpeakers());
    view->resize(700, 600);
    view->show();
    return view;
}

void TestDefinitionTab::extraSourcesFollowTheMainResult_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("inSystemDictionary");
    QTest::addColumn<QByteArray>("freeDictionaryReply"); // empty: 404
    QTest::addColumn<int>("freeDictionaryRequests");
    QTest::addColumn<int>("wiktionaryRequests");
    QTest::addColumn<bool>("showsFreeDictionary");
    QTest::addColumn<bool>("showsWiktionary");

    // The system dictionary answers: both extra sources are asked once and shown.
    QTest::newRow("system dictionary")
        << "lantern" << true
        << QByteArray(R"([{"word":"lantern","meanings":[{"partOfSpeech":"noun",)"
                      R"("definitions":[{"definition":"a lamp with a case"}]}],)"
                      R"("sourceUrls":["https://api.dictionaryapi.dev/lantern"]}])")
        << 1 << 1 << true << true;
    // The free dictionary answers 404, Wiktionary gives the main result: no
    // second Wiktionary request; the free dictionary is asked again and stays absent.
    QTest::newRow("Wiktionary") << "zyzzyva" << false << QByteArray() << 2 << 1 << false << false;
    // The free dictionary's answer names a Wiktionary page first, so it counts
    // as Wiktionary's; the free dictionary is asked again and gives the very
    // same definitions, which are not shown a second time.
    QTest::newRow("free dictionary naming Wiktionary")
        << "hello" << false << fixture("hello_free_dictionary.json") << 2 << 0 << false << false;
}

void TestDefinitionTab::extraSourcesFollowTheMainResult()
{
    QFETCH(QString, word);
    QFETCH(bool, inSystemDictionary);
    QFETCH(QByteArray, freeDictionaryReply);
    QFETCH(int, freeDictionaryRequests);
    QFETCH(int, wiktionaryRequests);
    QFETCH(bool, showsFreeDictionary);
    QFETCH(bool, showsWiktionary);

    if (inSystemDictionary) {
        m_rig->addSystemEntries({word});
    }
    if (!freeDictionaryReply.isEmpty()) {
        m_rig->server.route(freeDictionaryPath + "*", LoopbackHttpServer::Reply::json(freeDictionaryReply));
    }
    m_rig->server.route(
        wiktionaryPath + "*",
        LoopbackHttpServer::Reply::json(DictionaryServiceRig::wiktionaryReply("A tropical weevil.")));

    auto tab = QSharedPointer<DefinitionTabState>::create(word, true);
    auto view = showTab(tab);
    QTRY_VERIFY(!tab->isLoading());
    QVERIFY2(tab->result(), qPrintable(tab->error().value_or("no error")));
    QTRY_COMPARE(requestsTo(m_rig->server, freeDictionaryPath), freeDictionaryRequests);
    QTRY_COMPARE(requestsTo(m_rig->server, wiktionaryPath), wiktionaryRequests);
    // Both extra requests have been answered once their counts are reached and the server idles.
    QTest::qWait(100);
    const InlineDefinitionView::Content& shown = view->inlineView()->content();
    QTRY_COMPARE(shown.freeDictApiResult.has_value(), showsFreeDictionary);
    QCOMPARE(shown.wiktionaryResult.has_value(), showsWiktionary);
    QCOMPARE(requestsTo(m_rig->server, freeDictionaryPath), freeDictionaryRequests);
    QCOMPARE(requestsTo(m_rig->server, wiktionaryPath), wiktionaryRequests);
}

void TestDefinitionTab::failedLookupIsFinalAndAsksNothingElse()
{
    AIConfigFixture ai;
    ai.setEnabled(true);
    auto tab = QSharedPointer<DefinitionTabState>::create(QStringLiteral("qwxz"), true);
    auto view = showTab(tab, &ai.ai);
    QTRY_VERIFY(!tab->isLoading());
    QVERIFY(!tab->result());
    QVERIFY(tab->error());
    QCOMPARE(view->inlineView()->content().errorMessage, tab->error());
    const int afterLookup = m_rig->server.requestCount();
    QCOMPARE(requestsTo(m_rig->server, wiktionaryPath), 1); // the lookup's own try, nothing after it
    view.reset();
    auto again = showTab(tab, &ai.ai);
    QTest::qWait(200);
    QCOMPARE(m_rig->server.requestCount(), afterLookup);
    QCOMPARE(ai.server.requestCount(), 0);
    QVERIFY(!tab->aiLoading() && !tab->aiInsight());
}

void TestDefinitionTab::savesCarryTheTabsWordAndEachSourceTag()
{
    m_rig->addSystemEntries({"lantern"});
    m_rig->server.route(
        freeDictionaryPath + "*",
        LoopbackHttpServer::Reply::json(R"([{"word":"lantern","meanings":[{"partOfSpeech":"noun",)"
                                        R"("definitions":[{"definition":"a lamp with a case"}]}]}])"));
    m_rig->server.route(
        wiktionaryPath + "*",
        LoopbackHttpServer::Reply::json(DictionaryServiceRig::wiktionaryReply("A portable light.")));
    // Typed with capitals: the journal gets the word as the user typed it.
    auto tab = QSharedPointer<DefinitionTabState>::create(QStringLiteral("Lantern"), true);
    auto view = showTab(tab);
    QTRY_VERIFY(view->inlineView()->content().wiktionaryResult &&
                view->inlineView()->content().freeDictApiResult);

    for (const QString& section : {QString(), QStringLiteral("wiktionary"), QStringLiteral("freedict")}) {
        AddToJournalButton* button = nullptr;
        QTRY_VERIFY2((button = firstButtonIn(*view, section)),
                     qPrintable("no add button in section " + section));
        button->click();
    }
    QCOMPARE(m_saved.size(), 3);
    QCOMPARE(m_saved.at(0).source, QStringLiteral("NOAD"));
    QCOMPARE(m_saved.at(1).source, QStringLiteral("Wiktionary"));
    QCOMPARE(m_saved.at(1).definition, QStringLiteral("A portable light."));
    QCOMPARE(m_saved.at(2).source, QStringLiteral("Free Dictionary API"));
    QCOMPARE(m_saved.at(2).definition, QStringLiteral("a lamp with a case"));
    for (const Saved& saved : m_saved) {
        QCOMPARE(saved.word, QStringLiteral("Lantern"));
    }
}

// Another program holds the journal: a definition added from a word tab
// fails and its button says so; a second click tries the same add again
// rather than a second row. The tab closes and the app quits while the file
// is still held: the add is kept, and the next start makes it.
void TestDefinitionTab::failedAddIsKeptAtQuitAndMadeAtTheNextStart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    JournalStorage::setBusyTimeoutMs(50);
    auto journal = std::make_unique<JournalStorage>(path);
    QTRY_VERIFY(journal->hasLoaded());
    const JournalDraftAdder adder(*journal);
    m_rig->addSystemEntries({"lantern"});
    auto tab = QSharedPointer<DefinitionTabState>::create(QStringLiteral("lantern"), true);
    MainWindowCallbacks callbacks;
    callbacks.onAddToJournal = [&adder](const JournalDraft& draft, JournalAddDone done) {
        adder.addToJournal(draft, done);
    };
    auto view = std::make_unique<DefinitionTabContentView>(tab, callbacks, m_rig->service(), m_ai->config,
                                                           m_ai->road, testSpeakers());
    view->show();
    AddToJournalButton* button = nullptr;
    QTRY_VERIFY(button = firstButtonIn(*view, QString()));

    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int click = 0; click < 2; ++click) {
        button->click();
        QTRY_COMPARE(button->outcome(), std::optional(JournalAddResult::notAdded));
        JournalWait::settled(*journal);
        QCOMPARE(journal->failedChangeCount(), 1);
        button->setOutcome(std::nullopt);
    }
    QCOMPARE(journal->entries().size(), 1);
    QVERIFY(journal->savedEntries().isEmpty());

    view.reset();
    journal.reset();
    const JournalKeptFile::Read kept = JournalKeptFile::read(JournalKeptFile::pathFor(path));
    QCOMPARE(kept.writes.size(), 1);
    QCOMPARE(kept.writes.first().entry.word, QStringLiteral("lantern"));
    QCOMPARE(kept.writes.first().entry.source, std::optional<QString>(QStringLiteral("NOAD")));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    JournalStorage next(path);
    QSignalSpy notice(&next, &JournalStorage::notice);
    QTRY_VERIFY(next.hasLoaded());
    QCOMPARE(notice.count(), 1);
    QCOMPARE(next.savedEntries().size(), 1);
    QCOMPARE(next.savedEntries().first().word, QStringLiteral("lantern"));
    QCOMPARE(next.savedEntries().first().source, std::optional<QString>(QStringLiteral("NOAD")));
}

void TestDefinitionTab::addButtonFollowsTheJournalUntilTheAddLandsOrGoes_data()
{
    QTest::addColumn<bool>("card"); // else a word tab
    QTest::addColumn<QString>("then");
    QTest::addColumn<JournalAddResult>("shown");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QStringList>("inFile");
    for (const bool card : {false, true}) {
        const QByteArray view = card ? "card: " : "word tab: ";
        QTest::newRow(view + "tried again from the journal's bar")
            << card << "retried" << JournalAddResult::stored << "checkmark.circle.fill" << QStringList{""};
        QTest::newRow(view + "its row edited in the journal")
            << card << "edited" << JournalAddResult::stored << "checkmark.circle.fill"
            << QStringList{"seen on a lamp"};
        QTest::newRow(view + "its row deleted before it reached the file")
            << card << "deleted" << JournalAddResult::gone << "plus.circle.fill" << QStringList{};
    }
}

// Another program holds the journal and an add from a card or a word tab
// fails; the journal's own changes go on after it: the button shows what
// becomes of that add, for as long as the view lives. One that lands with a
// later write shows as added; one deleted before it reached the file offers
// the add again, and is never told as failed.
void TestDefinitionTab::addButtonFollowsTheJournalUntilTheAddLandsOrGoes()
{
    QFETCH(bool, card);
    QFETCH(QString, then);
    QFETCH(JournalAddResult, shown);
    QFETCH(QString, symbol);
    QFETCH(QStringList, inFile);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    JournalStorage::setBusyTimeoutMs(50);
    JournalStorage journal(path);
    QTRY_VERIFY(journal.hasLoaded());
    const JournalDraftAdder adder(journal);
    const QString word = card ? QStringLiteral("run") : QStringLiteral("lantern");
    FakeWindowCompositing compositing;
    std::unique_ptr<QWidget> view;
    if (card) {
        view = std::make_unique<DefinitionPopupView>(
            m_ai->config, testSpeakers(), compositing, word, DefinitionFixtures::run(), false,
            [&adder, word](JournalDraft draft, JournalAddDone done) {
                draft.word = word;
                adder.addToJournal(draft, std::move(done));
            },
            [] {}, nullptr);
    } else {
        m_rig->addSystemEntries({word});
        MainWindowCallbacks callbacks;
        callbacks.onAddToJournal = [&adder](const JournalDraft& draft, JournalAddDone done) {
            adder.addToJournal(draft, std::move(done));
        };
        view = std::make_unique<DefinitionTabContentView>(
            QSharedPointer<DefinitionTabState>::create(word, true), callbacks, m_rig->service(), m_ai->config,
            m_ai->road, testSpeakers());
    }
    view->show();
    AddToJournalButton* button = nullptr;
    QTRY_VERIFY(button = view->findChild<AddToJournalButton*>());

    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    button->click();
    QTRY_COMPARE(button->outcome(), std::optional(JournalAddResult::notAdded));
    QCOMPARE(journal.entries().size(), 1);
    const QUuid id = journal.entries().first().id;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    if (then == QLatin1String("retried")) {
        journal.retryFailedChanges();
    } else if (then == QLatin1String("edited")) {
        WordEntry notes;
        notes.notes = QStringLiteral("seen on a lamp");
        journal.editEntry(id, WordEntry::Field::notes, notes);
    } else {
        journal.deleteEntry(id);
    }
    JournalWait::settled(journal);
    QTRY_COMPARE(button->outcome(), std::optional(shown));
    QCOMPARE(button->property("symbolName").toString(), symbol);
    QCOMPARE(button->isEnabled(), shown != JournalAddResult::stored || button->hasFocus());
    sqlite3* reader = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &reader), SQLITE_OK);
    QStringList notes;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(reader, "SELECT notes FROM word_entries", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        notes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    }
    sqlite3_finalize(select);
    sqlite3_close(reader);
    QCOMPARE(notes, inFile);
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
}

void TestDefinitionTab::showingTheTabAgainAsksNothing()
{
    m_rig->addSystemEntries({"lantern"});
    auto tab = QSharedPointer<DefinitionTabState>::create(QStringLiteral("lantern"), true);
    auto view = showTab(tab);
    QTRY_COMPARE(m_rig->server.requestCount(), 2);
    QTest::qWait(100);
    view.reset();
    auto again = showTab(tab);
    QTest::qWait(200);
    QCOMPARE(m_rig->server.requestCount(), 2);
    QCOMPARE(again->inlineView()->content().result->word, tab->result()->word);
}

void TestDefinitionTab::lateInsightLandsAfterTheTabClosed()
{
    AIConfigFixture ai;
    QDir(AIInsightCache::cacheDirectory()).removeRecursively();
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::Reply::json(AIConfigFixture::runReply());
    slow.delayMs = 400;
    ai.server.route("/v1/chat/completions", slow);
    ai.setEnabled(true);
    m_rig->addSystemEntries({"run"});

    auto tab = QSharedPointer<DefinitionTabState>::create(QStringLiteral("run"), true);
    QWeakPointer<DefinitionTabState> watched = tab;
    auto view = showTab(tab, &ai.ai);
    QTRY_VERIFY(tab->aiLoading());
    // The tab closes: its view goes, and so does the main window's hold on its state.
    view.reset();
    tab.reset();
    QTRY_VERIFY(QFile::exists(AIInsightCache::fileURL(QStringLiteral("run"))));
    QCOMPARE(ai.server.requestCount(), 1);
    // Nothing holds the state once the answer has landed.
    QTRY_VERIFY(watched.isNull());
    ai.setEnabled(false);
}

// The tab's view exists only while the tab is selected: AI switched on in
// Preferences meanwhile must still bring the insight when the tab comes back.
void TestDefinitionTab::insightComesWhenAIWasTurnedOnWhileTheTabWasAway()
{
    AIConfigFixture ai;
    QDir(AIInsightCache::cacheDirectory()).removeRecursively();
    ai.server.route("/v1/chat/completions", LoopbackHttpServer::Reply::json(AIConfigFixture::runReply()));
    m_rig->addSystemEntries({"run"});

    auto tab = QSharedPointer<DefinitionTabState>::create(QStringLiteral("run"), true);
    auto view = showTab(tab, &ai.ai);
    QTRY_VERIFY(tab->result().has_value());
    view.reset();
    ai.setEnabled(true);

    auto again = showTab(tab, &ai.ai);
    QTRY_VERIFY(tab->aiInsight().has_value());
    QTRY_VERIFY(again->inlineView()->content().aiInsight.has_value());
    QCOMPARE(ai.server.requestCount(), 1);

    // With the insight in hand, showing the tab once more asks nothing.
    again.reset();
    auto third = showTab(tab, &ai.ai);
    QTest::qWait(100);
    QCOMPARE(ai.server.requestCount(), 1);
    QVERIFY(third->inlineView()->content().aiInsight.has_value());
    ai.setEnabled(false);
}

QUILLOMARCH_GUITEST_MAIN(TestDefinitionTab)
#include "TestDefinitionTab.moc"
