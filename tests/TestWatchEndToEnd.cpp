#include "TestHttp.h"
#include "TestKeychain.h"
#include "TestSpeakers.h"
#include "AppWordLevels.h"
#include "DictionaryServiceRig.h"
#include "TestEnvironment.h"
#include "WatchFixtureSite.h"
#include "WebViewScript.h"

#include "services/ai/AIConfigStore.h"
#include "services/journal/JournalStorage.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "services/watch/WordHighlightData.h"
#include "services/watch/YouTubeCaptionService.h"
#include "utilities/Settings.h"
#include "views/card/AddToJournalButton.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchAutoWordCard.h"
#include "views/watch/WatchDefinitionPanel.h"
#include "views/watch/WatchPopupGeometry.h"
#include "views/watch/WatchWebPages.h"
#include "views/watch/WatchPopupViews.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/WatchWarningCard.h"
#include "views/watch/YouTubeTabView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {
const QString line = QStringLiteral("The ephemeral serendipity of luminous quagmires");

QWebEngineView* webViewOf(YouTubeTabView* tab)
{
    return tab->page() ? tab->page()->findChild<QWebEngineView*>() : nullptr;
}
} // namespace

// The whole road on the real web views against the stand-in video site: a
// video picked in the page plays, its captions come from the site, a word
// clicked in the subtitle bar pauses the video and is saved with its
// definition; in full screen an automatic card comes and goes; closing the
// window ends the page.
class TestWatchEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void watchLookSaveAndClose();

private:
    std::unique_ptr<WatchFixtureSite> m_site;
    QTemporaryDir m_data;
};

void TestWatchEndToEnd::initTestCase()
{
    m_site = std::make_unique<WatchFixtureSite>();
    const QByteArray base = m_site->server().baseUrl().toString().toUtf8();
    // The watch page names its caption track, as the site's pages do.
    const QByteArray page = WatchFixtureSite::watchPage(false).replace(
        "</body>", "<script>var p = {\"captionTracks\":[{\"baseUrl\":\"" + base +
                       "/api/timedtext?v=abcDEF12345\\u0026lang=en\"}]};</script></body>");
    m_site->server().route(
        "/watch", LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html; charset=utf-8"}}, page});
    m_site->server().route("/api/timedtext",
                           LoopbackHttpServer::Reply{200,
                                                     {{"Content-Type", "text/xml"}},
                                                     "<transcript><text start=\"0\" dur=\"600\">" +
                                                         line.toUtf8() + "</text></transcript>"});
}

void TestWatchEndToEnd::watchLookSaveAndClose()
{
    DictionaryServiceRig dictionary;
    dictionary.addSystemEntries(line.toLower().split(' '));
    DictionaryService& lookups = dictionary.start();
    JournalStorage journal(m_data.filePath(QStringLiteral("journal.db")));
    QTRY_VERIFY(journal.hasLoaded());

    // The word levels and AI settings as the app has them.
    std::unique_ptr<WordHighlightData> levels = appWordLevels();
    WordHighlightData* words = levels.get();
    AIConfigStore aiConfig{testKeychain()};
    WatchAutoPopupsStore autoPopups;
    YouTubeTabView::Services services;
    services.pages = WatchWebPages::factory([words]() -> WordHighlightData& { return *words; });
    services.aiConfig = &aiConfig;
    services.displayLemmatizer = &appLemmatizer();
    services.speakers = &testSpeakers();
    services.autoPopups = &autoPopups;
    services.siteBase = m_site->server().baseUrl();
    YouTubeCaptionService captions(testHttp());
    services.session.captions = &captions;
    services.session.difficulty = words;
    // The learner's level stays B1.
    services.session.journal = &journal;
    services.popup.lookup = &lookups;
    MainWindowCallbacks callbacks;
    callbacks.onAddToJournal = [&journal](const JournalDraft& draft, JournalAddDone done) {
        journal.addEntry(WordEntry::make(draft.word, draft.definition, draft.partOfSpeech, draft.example, QString(),
                                         QString()),
                         std::move(done));
    };

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tab = new YouTubeTabView(services, callbacks, false);
    layout->addWidget(tab);
    QObject::connect(&journal, &JournalStorage::entriesChanged, tab, &YouTubeTabView::journalChanged);
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Pick the video in the site's own page.
    QWebEngineView* browse = webViewOf(tab);
    QVERIFY(browse);
    QTRY_VERIFY_WITH_TIMEOUT(
        evalJs(browse, QStringLiteral("!!document.querySelector('a[href*=\"watch?v=\"]')")).toBool(), 60000);
    evalJs(browse, QStringLiteral("document.querySelector('a[href*=\"watch?v=\"]').click(); true"));
    QTRY_VERIFY_WITH_TIMEOUT(tab->session().videoID().has_value(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->session().captions().isEmpty(), 60000);
    QCOMPARE(tab->session().captions().first().text, line);

    // The page reports time; the tab's own line shows with its tints.
    QTRY_VERIFY_WITH_TIMEOUT(tab->videoRegion()->subtitleBar()->isVisible(), 60000);
    QPointer<QWebEngineView> player = webViewOf(tab);
    QVERIFY(player);
    // Read as one answer: a page without its video yet is not a playing one.
    QTRY_VERIFY_WITH_TIMEOUT(
        evalJs(player, QStringLiteral("(v => !!v && !v.paused)(document.querySelector('video'))")).toBool(), 60000);
    SubtitleWordButton* tinted = nullptr;
    for (SubtitleWordButton* button : tab->videoRegion()->subtitleBar()->buttons()) {
        if (button->isHighlighted() && !tinted)
            tinted = button;
    }
    QVERIFY2(tinted, "no word of the line is tinted for B1");
    const QString word = tinted->word().toLower();

    // A click pauses the video and opens the panel with the definition.
    QTest::mouseClick(tinted, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        evalJs(player, QStringLiteral("(v => !!v && v.paused)(document.querySelector('video'))")).toBool(), 60000);
    QTRY_VERIFY(tab->popup().state().result.has_value());
    WatchDefinitionPanel* panel = tab->popupViews().definitionPanel();
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panel->definitionView()->content().word, word);
    QList<AddToJournalButton*> adds = panel->findChildren<AddToJournalButton*>();
    QVERIFY(!adds.isEmpty());
    adds.first()->click();
    QTRY_COMPARE(journal.entries().size(), 1);
    QCOMPARE(journal.entries().first().word, word);
    QCOMPARE(journal.entries().first().definition,
             QStringLiteral("a thing named ") + word + QLatin1Char('.'));
    // Saved: its tint goes, in the bar and in the page's known words.
    QTRY_VERIFY(!tab->videoRegion()->subtitleBar()->buttons().isEmpty());
    QVERIFY(tab->session().learner().knownWords().contains(word));
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    QVERIFY(!tab->popup().state().isOpen());

    // Full screen: the next learnable word of the line comes as a card at its
    // default place and goes 5 seconds after its definition shows.
    QElapsedTimer shown;
    const auto startClock = [&] {
        if (!shown.isValid() && tab->popup().state().result)
            shown.start();
    };
    // From the moment the card's definition shows.
    QObject::connect(&tab->popup(), &WatchPopupController::changed, tab, startClock);
    tab->setWindowFullScreen(true);
    QTRY_VERIFY_WITH_TIMEOUT(tab->popup().state().showsCard(), 60000);
    QVERIFY(*tab->popup().state().word != word);
    WatchAutoWordCard* card = tab->popupViews().autoCard();
    // The default place follows the video's size, which on a loaded machine
    // may still be settling into full screen: read it on every try.
    const auto offDefaultPlace = [&] {
        const QSizeF layer = tab->videoRegion()->size();
        const QSizeF size = WatchPopupGeometry::autoCardSize(layer.width());
        const QPointF centre = WatchPopupGeometry::defaultAutoCardCentre(layer, size);
        return (QRectF(card->geometry()).center() - centre).manhattanLength();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(offDefaultPlace() <= 2,
                              qPrintable(QStringLiteral("card at %1,%2 in a video of %3x%4")
                                             .arg(card->x())
                                             .arg(card->y())
                                             .arg(tab->videoRegion()->width())
                                             .arg(tab->videoRegion()->height())),
                              30000);
    QTRY_VERIFY(shown.isValid());
    QVERIFY(card->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!tab->popup().state().isOpen(), 60000);
    QVERIFY2(shown.elapsed() >= 4990, qPrintable(QString::number(shown.elapsed())));
    tab->setWindowFullScreen(false);

    // Closing the window ends the page, so nothing plays on behind it.
    evalJs(player, QStringLiteral("document.querySelector('video').play(); true"));
    window.close();
    QVERIFY(!player);
    QVERIFY(!tab->session().videoID());
    window.show();
    QTRY_VERIFY(webViewOf(tab));
}

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWatchEndToEnd tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestWatchEndToEnd.moc"
