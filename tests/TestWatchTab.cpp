#include "TestKeychain.h"
#include "TestSpeakers.h"
#include "AppWordLevels.h"
#include "DefinitionFixtures.h"
#include "FakeCaptionSource.h"
#include "FakeUrlOpener.h"
#include "FakeWatchPages.h"
#include "FakeWordLookup.h"
#include "TestEnvironment.h"

#include "services/AIConfigStore.h"
#include "services/JournalEntries.h"
#include "services/watch/CaptionText.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "services/watch/WordDifficulty.h"
#include "utilities/Settings.h"
#include "views/card/AddToJournalButton.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchAutoWordCard.h"
#include "views/watch/WatchDefinitionPanel.h"
#include "views/watch/WatchPopupGeometry.h"
#include "views/watch/WatchPopupShadow.h"
#include "views/watch/WatchPopupViews.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/WatchWarningCard.h"
#include "views/watch/YouTubeTabView.h"

#include <QApplication>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(YouTubeCaptionError)

namespace {
CaptionCue cue(double start, double duration, const QString& text)
{
    CaptionCue c;
    c.start = start;
    c.duration = duration;
    c.text = text;
    return c;
}

// The tab over fakes: pages, caption downloads and lookups answered by hand.
struct Rig
{
    // Caption levels of a few words; the others have none.
    struct Levels : WordDifficulty
    {
        int difficultyOrdinal(const QString& token) const override
        {
            static const QHash<QString, int> levels{
                {"ephemeral", 5}, {"serene", 4}, {"nature", 2}, {"luminous", 4}};
            return levels.value(token, -1);
        }
    };
    // The journal's entries, as the test sets them.
    struct Journal : JournalEntries
    {
        QList<WordEntry> list;
        const QList<WordEntry>& entries() const override { return list; }
    };
    FakeWatchPages pages;
    FakeUrlOpener opener;
    FakeCaptionSource captions;
    QList<FakeCaptionSource::Request>& captionRequests = captions.requests;
    FakeWordLookup dictionary;
    QList<FakeWordLookup::Call>& lookups = dictionary.calls;
    Levels levels;
    Journal journal;
    int fullScreenToggles = 0;
    int fullScreenLeaves = 0;
    QStringList added; // "word|definition"
    bool withAddCallback = true;
    QUrl siteBase{QStringLiteral("http://127.0.0.1:8123")};
    // What the definition panel's AI section follows; the settings have AI off.
    AIConfigStore aiConfig{testKeychain()};
    // Read from the settings as each test starts them.
    WatchAutoPopupsStore autoPopups;

    YouTubeTabView::Services services()
    {
        YouTubeTabView::Services s;
        s.pages = pages.factory();
        s.displayLemmatizer = &appLemmatizer();
        s.speakers = &testSpeakers();
        captions.videoIDOf = [](const QString& text) -> std::optional<QString> {
            const qsizetype at = text.indexOf(QStringLiteral("v="));
            if (at >= 0)
                return text.mid(at + 2);
            if (text.startsWith(QStringLiteral("id:")))
                return text.mid(3);
            return std::nullopt;
        };
        s.session.captions = &captions;
        s.siteBase = siteBase;
        // The learner's level stays B1.
        s.session.difficulty = &levels;
        s.session.journal = &journal;
        s.popup.lookup = &dictionary;
        // No insight road: the panel asks for no AI insight.
        s.toggleNativeFullScreen = [this] { ++fullScreenToggles; };
        s.leaveNativeFullScreen = [this] { ++fullScreenLeaves; };
        s.urlOpener = &opener;
        s.aiConfig = &aiConfig;
        s.autoPopups = &autoPopups;
        return s;
    }

    MainWindowCallbacks callbacks()
    {
        MainWindowCallbacks c;
        if (withAddCallback) {
            c.onAddToJournal = [this](const JournalDraft& draft, JournalAddDone done) {
                added << draft.word + "|" + draft.definition;
                done(JournalAddResult::stored);
            };
        }
        return c;
    }

    std::unique_ptr<YouTubeTabView> make(bool fullScreen = false)
    {
        auto tab = std::make_unique<YouTubeTabView>(services(), callbacks(), fullScreen);
        tab->resize(1200, 800);
        return tab;
    }
};
} // namespace

// The Watch tab over fake web pages: its modes and navigation, caption
// downloads, the subtitle bar, the automatic card and the definition panel,
// and what closing the window releases.
class TestWatchTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void navigation();
    void invalidAddressKeepsTheMode();
    void lateCaptionsAreDropped();
    void captionFailures_data();
    void captionFailures();
    void fullScreen();
    void fullScreenKeysAndLeavingTheSite();
    void stoppedPagesComeBack();
    void subtitleBarFollowsTheCue();
    void subtitleBarWrapsLongLines_data();
    void subtitleBarWrapsLongLines();
    void aCutWordLeavesTheLineInSight();
    void subtitleBarKeepsClearOfThePlayersControls_data();
    void subtitleBarKeepsClearOfThePlayersControls();
    void automaticCardFollowsTheLines();
    void draggedCardRestsWhereLeft();
    void nothingStaysOverAnotherSite();
    void panelSavesWithTheWordFirst();
    void panelIsPlacedForItsCappedHeight();
    void panelOverTheCardHidesIt_data();
    void panelOverTheCardHidesIt();
    void panelLook_data();
    void panelLook();
    void automaticCardHasItsShadow();
    void leavingWithWorkPending();
    void closingTheWindowReleasesThePlayer();
    void withoutWebPagesTheTabSaysWhy();
    void openInBrowser_data();
    void openInBrowser();
};

void TestWatchTab::init()
{
    Settings::shared().setValue(SettingsKeys::watchAutoPopupsInFullscreen, true);
    Settings::shared().remove(SettingsKeys::watchAutoPopupNormCenterX);
    Settings::shared().remove(SettingsKeys::watchAutoPopupNormCenterY);
}

void TestWatchTab::navigation()
{
    Rig rig;
    auto tab = rig.make();
    QCOMPARE(rig.pages.browsePagesMade, 1);
    QVERIFY(!tab->backEnabled());
    QCOMPARE(tab->backHelp(), QStringLiteral("Back"));
    rig.pages.browse->back = true;
    emit rig.pages.browse->navigationChanged();
    QVERIFY(tab->backButton()->isEnabled());
    QCOMPARE(tab->backButton()->toolTip(), QStringLiteral("Back"));
    tab->goBack();
    QCOMPARE(rig.pages.browse->backCalls, 1);

    // A video picked in the page plays in a new player.
    rig.pages.browse->onVideoSelected(QStringLiteral("vid1"));
    QCOMPARE(rig.pages.playersMade, QStringList{"vid1"});
    QCOMPARE(tab->session().videoID(), std::optional<QString>("vid1"));
    QVERIFY(tab->session().isLoadingCaptions());
    QCOMPARE(tab->backHelp(), QStringLiteral("Back to YouTube home"));
    QCOMPARE(tab->forwardHelp(), QStringLiteral("Forward"));
    tab->reload();
    QCOMPARE(rig.pages.player->record.reloads, 1);

    // No history in the player: Back returns to the site's home page.
    tab->goBack();
    QVERIFY(!tab->session().videoID());
    QCOMPARE(rig.pages.browsePagesMade, 2);
    QVERIFY(tab->forwardEnabled());
    QCOMPARE(tab->forwardHelp(), QStringLiteral("Forward to video"));
    QCOMPARE(tab->forwardButton()->toolTip(), QStringLiteral("Forward to video"));
    tab->goForward();
    QCOMPARE(rig.pages.playersMade, (QStringList{"vid1", "vid1"}));
    QVERIFY(!tab->session().watchForwardVideoID());

    // A new video clears what Forward remembered.
    tab->goBack();
    QVERIFY(tab->session().watchForwardVideoID());
    rig.pages.browse->onVideoSelected(QStringLiteral("vid2"));
    QVERIFY(!tab->session().watchForwardVideoID());
    QCOMPARE(tab->session().videoID(), std::optional<QString>("vid2"));

    // The player's page says it can go back, yet Back leads nowhere (its only
    // earlier entry is one the engine skips): Back leaves the player.
    QPointer<FakePlayer> player = rig.pages.player;
    player->record.back = true;
    player->record.backMoves = false;
    emit player->navigationChanged();
    QCOMPARE(tab->backHelp(), QStringLiteral("Back"));
    tab->goBack();
    QVERIFY(!player);
    QVERIFY(!tab->session().videoID());
    QCOMPARE(tab->session().watchForwardVideoID(), std::optional<QString>("vid2"));
    QCOMPARE(rig.pages.browsePagesMade, 4);
}

void TestWatchTab::invalidAddressKeepsTheMode()
{
    Rig rig;
    auto tab = rig.make();
    tab->loadVideo(QStringLiteral("  not a video \t"));
    QCOMPARE(tab->session().captionError(), std::optional<QString>("Invalid YouTube URL"));
    QVERIFY(!tab->session().isLoadingCaptions());
    QVERIFY(!tab->session().videoID());
    QVERIFY(rig.pages.playersMade.isEmpty());
    QVERIFY(!tab->captionErrorRow()->isHidden());
    QCOMPARE(tab->captionErrorRow()->findChild<QLabel*>("captionErrorText")->text(),
             QStringLiteral("Invalid YouTube URL"));
    tab->loadVideo(QStringLiteral(" \t "));
    QCOMPARE(tab->session().captionError(), std::optional<QString>("Invalid YouTube URL"));
}

void TestWatchTab::lateCaptionsAreDropped()
{
    Rig rig;
    auto tab = rig.make();
    tab->loadVideo(QStringLiteral("id:first"));
    tab->goBack();
    tab->loadVideo(QStringLiteral("id:second"));
    QCOMPARE(rig.captionRequests.size(), 2);
    // The first video's download ends after the second started: not its captions.
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(0, 5, "first video")});
    QVERIFY(tab->session().captions().isEmpty());
    QVERIFY(tab->session().isLoadingCaptions());
    rig.captionRequests[1].completion(QList<CaptionCue>{cue(0, 5, "second video")});
    QCOMPARE(tab->session().captions().size(), 1);
    QCOMPARE(tab->session().captions()[0].text, QStringLiteral("second video"));
    // Captions from the page never replace the tab's own.
    emit rig.pages.player->captionsLoaded({cue(0, 5, "from the page")});
    QCOMPARE(tab->session().captions()[0].text, QStringLiteral("second video"));
}

void TestWatchTab::captionFailures_data()
{
    QTest::addColumn<YouTubeCaptionError>("error");
    QTest::addColumn<bool>("rowShown");
    QTest::newRow("no captions: quiet") << YouTubeCaptionError{YouTubeCaptionError::Kind::noCaptions, {}} << false;
    QTest::newRow("other failure: shown")
        << YouTubeCaptionError{YouTubeCaptionError::Kind::fetchFailed, QStringLiteral("HTTP 500")} << true;
    // The kind decides, never the words of a message.
    QTest::newRow("failure that mentions no captions: shown")
        << YouTubeCaptionError{YouTubeCaptionError::Kind::fetchFailed,
                               QStringLiteral("No captions in the reply")}
        << true;
}

void TestWatchTab::captionFailures()
{
    QFETCH(YouTubeCaptionError, error);
    QFETCH(bool, rowShown);
    Rig rig;
    auto tab = rig.make();
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    QVERIFY(tab->videoRegion()->loadingPill()->isVisible());
    rig.captionRequests[0].completion(error);
    QVERIFY(!tab->session().isLoadingCaptions());
    QCOMPARE(tab->captionErrorRow()->isVisible(), rowShown);
    QVERIFY(!tab->videoRegion()->loadingPill()->isVisible());
    QVERIFY(!tab->videoRegion()->subtitleBar()->isVisible());
    QCOMPARE(tab->session().videoID(), std::optional<QString>("v")); // plays on
    // The page's captions fill in when the tab has none.
    emit rig.pages.player->captionsLoaded({cue(0, 5, "from the page")});
    QCOMPARE(tab->session().captions().size(), 1);
    QVERIFY(!tab->session().captionError());
}

void TestWatchTab::fullScreen()
{
    Rig rig;
    auto tab = rig.make();
    tab->show();
    // Browsing in full screen keeps the bar and the window colour.
    tab->setWindowFullScreen(true);
    QVERIFY(tab->navigationBar()->isVisible());
    tab->setWindowFullScreen(false);

    tab->loadVideo(QStringLiteral("id:v"));
    QVERIFY(rig.pages.player->record.suppressAutoHighlight);
    rig.captionRequests[0].completion(YouTubeCaptionError{YouTubeCaptionError::Kind::noCaptions, {}});
    tab->setWindowFullScreen(true);
    QVERIFY(!tab->navigationBar()->isVisible());
    QCOMPARE(tab->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(rig.pages.player->record.fullScreen);
    // No captions and no download: exactly one reload; the page proposes words meanwhile.
    QCOMPARE(rig.captionRequests.size(), 2);
    QVERIFY(!rig.pages.player->record.suppressAutoHighlight);
    tab->setWindowFullScreen(false);
    tab->setWindowFullScreen(true); // a download runs: none more
    QCOMPARE(rig.captionRequests.size(), 2);
    // A failed reload shows nothing and keeps what was there.
    rig.captionRequests[1].completion(
        YouTubeCaptionError{YouTubeCaptionError::Kind::fetchFailed, QStringLiteral("HTTP 500")});
    QVERIFY(!tab->session().captionError());
    QVERIFY(!tab->session().isLoadingCaptions());

    emit rig.pages.player->toggleNativeFullScreen();
    QCOMPARE(rig.fullScreenToggles, 1);
}

void TestWatchTab::fullScreenKeysAndLeavingTheSite()
{
    Rig rig;
    auto tab = rig.make();
    tab->show();
    QApplication::setActiveWindow(tab.get());
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    tab->loadVideo(QStringLiteral("id:v"));
    // The keys reach the tab whatever inside it has the focus (in the app, the web page).
    QPointer<FakePlayer> player = rig.pages.player;
    player->setFocusPolicy(Qt::StrongFocus);
    player->setFocus();
    QTRY_VERIFY(player->hasFocus());

    // Out of full screen Escape is the page's; F11 asks for full screen.
    QTest::keyClick(player, Qt::Key_Escape);
    QCOMPARE(rig.fullScreenLeaves, 0);
    QTest::keyClick(player, Qt::Key_F11);
    QCOMPARE(rig.fullScreenToggles, 1);

    // In full screen Escape always leaves it, and F11 switches it.
    tab->setWindowFullScreen(true);
    QTest::keyClick(player, Qt::Key_Escape);
    QCOMPARE(rig.fullScreenLeaves, 1);
    QTest::keyClick(player, Qt::Key_F11);
    QCOMPARE(rig.fullScreenToggles, 2);

    // The player leaving the site leaves full screen; out of it, nothing to leave.
    emit player->siteChanged(false);
    QCOMPARE(rig.fullScreenLeaves, 2);
    tab->setWindowFullScreen(false);
    emit player->siteChanged(true);
    emit player->siteChanged(false);
    QCOMPARE(rig.fullScreenLeaves, 2);
    QTest::keyClick(player, Qt::Key_Escape);
    QCOMPARE(rig.fullScreenLeaves, 2);
}

void TestWatchTab::stoppedPagesComeBack()
{
    Rig rig;
    auto tab = rig.make();
    tab->show();
    const auto title = [&tab] {
        return tab->videoRegion()->errorCard()->findChild<QLabel*>("playerErrorTitle")->text();
    };

    // The browse page's process ended: the same card, with Reload.
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    emit rig.pages.browse->pageStopped();
    QVERIFY(tab->browseStopped());
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    QCOMPARE(title(), QStringLiteral("This page stopped"));
    QVERIFY(tab->videoRegion()->reloadButton()->isVisible());
    QVERIFY(!tab->videoRegion()->openInBrowserButton()->isVisible());
    QTest::mouseClick(tab->videoRegion()->reloadButton(), Qt::LeftButton);
    QCOMPARE(rig.pages.browse->reloads, 1);
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    // Any new load after a stop (here Back) brings the page back.
    emit rig.pages.browse->pageStopped();
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    emit rig.pages.browse->pageResumed();
    QVERIFY(!tab->browseStopped());
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());

    // The player's process ended; Back loads a working page: card gone, the line back.
    tab->loadVideo(QStringLiteral("id:v"));
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(0, 30, "The ephemeral nature")});
    emit rig.pages.player->timeUpdate(1.0);
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
    emit rig.pages.player->pageStopped();
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    QCOMPARE(title(), QStringLiteral("This video stopped"));
    QVERIFY(!tab->videoRegion()->subtitleBar()->isVisible());
    rig.pages.player->record.back = true;
    emit rig.pages.player->navigationChanged();
    tab->goBack();
    QCOMPARE(rig.pages.player->record.backCalls, 1);
    emit rig.pages.player->pageResumed();
    QVERIFY(!tab->session().player().stopped);
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    emit rig.pages.player->timeUpdate(2.0);
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
}

void TestWatchTab::subtitleBarFollowsTheCue()
{
    Rig rig;
    rig.journal.list = {WordEntry::make(QStringLiteral("Serene"), {}, {}, {}, {}, {})};
    auto tab = rig.make();
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    rig.captionRequests[0].completion(
        QList<CaptionCue>{cue(1, 2, "The ephemeral, serene luminous"), cue(4, 2, "nature")});
    emit rig.pages.player->timeUpdate(0.5);
    QVERIFY(!tab->videoRegion()->subtitleBar()->isVisible());
    emit rig.pages.player->timeUpdate(1.0);
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
    const QList<SubtitleWordButton*> buttons = tab->videoRegion()->subtitleBar()->buttons();
    QCOMPARE(buttons.size(), 4);
    QList<bool> tints;
    for (auto* b : buttons)
        tints << b->isHighlighted();
    QCOMPARE(tints, (QList<bool>{false, true, false, true}));
    // Further reports in the same cue rebuild nothing.
    emit rig.pages.player->timeUpdate(1.25);
    emit rig.pages.player->timeUpdate(1.5);
    QCOMPARE(tab->videoRegion()->subtitleBar()->buttons(), buttons);
    QCOMPARE(tab->session().player().playbackPulse, 4);
    const QRect bar = tab->videoRegion()->subtitleBar()->geometry();
    QCOMPARE(bar.bottom() + 1, tab->videoRegion()->height() - 40);

    // A click pauses once and opens the panel for the word, case kept.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QCOMPARE(rig.pages.player->record.pauses, 1);
    QCOMPARE(rig.lookups.size(), 1);
    QCOMPARE(rig.lookups[0].word, QStringLiteral("ephemeral"));
    QVERIFY(rig.lookups[0].recordRecentLookup);
    QCOMPARE(tab->popup().state().anchor, QPointF(0.5, 0.78));
    QVERIFY(tab->popupViews().definitionPanel() && tab->popupViews().definitionPanel()->isVisible());

    // Saving the word removes its tint at once.
    rig.journal.list.append(WordEntry::make(QStringLiteral("ephemeral"), {}, {}, {}, {}, {}));
    tab->journalChanged();
    QVERIFY(!tab->videoRegion()->subtitleBar()->buttons()[1]->isHighlighted());
    // Rebuilt on screen: every word still shows, and the bar is as wide as before.
    for (auto* b : tab->videoRegion()->subtitleBar()->buttons())
        QVERIFY(b->isVisible());
    QCOMPARE(tab->videoRegion()->subtitleBar()->width(), bar.width());
    QVERIFY(rig.pages.player->record.knownWords.contains("ephemeral"));

    // A click in the video area closes the panel and pauses once more.
    emit rig.pages.player->videoAreaClicked();
    QVERIFY(!tab->popup().state().isOpen());
    QCOMPARE(rig.pages.player->record.pauses, 2);
    emit rig.pages.player->videoAreaClicked();
    QCOMPARE(rig.pages.player->record.pauses, 2);
}

void TestWatchTab::subtitleBarWrapsLongLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("ellipsis");
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << (i % 7 == 3 ? QStringLiteral("ephemeral") : QStringLiteral("word%1").arg(i));
    QTest::newRow("a short line: one row") << "The ephemeral nature" << 1 << false;
    QTest::newRow("400 words: two rows, then …") << many.join(' ') << 2 << true;
    QTest::newRow("one word wider than the row") << QString(300, QLatin1Char('m')) << 1 << false;
}

// Every word keeps a readable size, however long the line.
void TestWatchTab::subtitleBarWrapsLongLines()
{
    QFETCH(QString, line);
    QFETCH(int, rows);
    QFETCH(bool, ellipsis);
    Rig rig;
    auto tab = rig.make();
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(0, 5, line)});
    emit rig.pages.player->timeUpdate(1.0);
    SubtitleBar* bar = tab->videoRegion()->subtitleBar();
    QVERIFY(bar->isVisible());
    const QRect region = tab->videoRegion()->rect();
    QVERIFY(region.adjusted(24, 0, -24, 0).contains(bar->geometry()));
    QCOMPARE(bar->geometry().bottom() + 1, region.height() - 40);

    QSet<int> rowTops;
    qsizetype shown = 0;
    int lastRight = -1;
    int lastTop = -1;
    const QRect inside = bar->rect().adjusted(24, 14, -24, -14);
    for (SubtitleWordButton* button : bar->buttons()) {
        if (!button->isVisible())
            break; // only the tail is left out
        ++shown;
        const int natural = button->sizeHint().width();
        QVERIFY2(button->width() == std::min(natural, inside.width()),
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(button->word()).arg(button->width()).arg(natural)));
        QCOMPARE(button->height(), button->sizeHint().height());
        QVERIFY(inside.contains(button->geometry()));
        if (button->y() == lastTop)
            QVERIFY(button->x() > lastRight); // in order along its row
        rowTops.insert(button->y());
        lastTop = button->y();
        lastRight = button->geometry().right();
    }
    for (qsizetype i = shown; i < bar->buttons().size(); ++i)
        QVERIFY(!bar->buttons()[i]->isVisible());
    QCOMPARE(rowTops.size(), rows);
    QCOMPARE(shown < bar->buttons().size(), ellipsis);
    QCOMPARE(bar->ellipsis()->isVisible(), ellipsis);
    if (ellipsis) {
        // The "…" ends the last row.
        QCOMPARE(bar->ellipsis()->y(), lastTop);
        QVERIFY(bar->ellipsis()->x() > lastRight);
        QVERIFY(inside.contains(bar->ellipsis()->geometry()));
        tab->grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-subtitle-long-line.png"));
    }
}

// A caption's endless word, cut as captions are where they come in, leaves
// room for the rest of the line in a window of the default size (800 wide).
void TestWatchTab::aCutWordLeavesTheLineInSight()
{
    Rig rig;
    auto tab = rig.make();
    tab->resize(800, 600);
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    const QString line = CaptionText::cleaned(QStringLiteral("before ") + QString(3000, u'W') +
                                              QStringLiteral(" after the ephemeral end"));
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(0, 5, line)});
    emit rig.pages.player->timeUpdate(1.0);
    SubtitleBar* bar = tab->videoRegion()->subtitleBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->buttons().size(), 6);
    for (SubtitleWordButton* button : bar->buttons()) {
        QVERIFY2(button->isVisible(), qPrintable(button->word()));
        QCOMPARE(button->width(), button->sizeHint().width()); // whole, not elided
    }
    QVERIFY(!bar->ellipsis()->isVisible());
    QCOMPARE(bar->buttons()[1]->word(), QString(CaptionText::maxWordLength - 1, u'W') + QChar(u'\u2026'));
    tab->grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-subtitle-cut-word.png"));
}

void TestWatchTab::subtitleBarKeepsClearOfThePlayersControls_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<bool>("moves");
    QTest::newRow("controls where the line would be: it sits above them") << 0.85 << 0.95 << true;
    QTest::newRow("controls under the line's lower edge") << 0.92 << 0.97 << true;
    QTest::newRow("controls high in the page") << 0.3 << 0.4 << false;
    QTest::newRow("controls below the line") << 0.99 << 1.0 << false;
    QTest::newRow("controls out of sight") << 0.0 << 0.0 << false;
}

// The page may lay its player out so that its control bar comes low in the
// view (a narrow window, full screen): the line never covers it.
void TestWatchTab::subtitleBarKeepsClearOfThePlayersControls()
{
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(bool, moves);
    Rig rig;
    auto tab = rig.make();
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(0, 5, "The ephemeral nature")});
    emit rig.pages.player->controlsMoved(top, bottom);
    emit rig.pages.player->timeUpdate(1.0);
    const QRect bar = tab->videoRegion()->subtitleBar()->geometry();
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
    const int height = tab->videoRegion()->height();
    if (moves) {
        QCOMPARE(bar.bottom() + 1, int(std::floor(top * height)) - 8);
    } else {
        QCOMPARE(bar.bottom() + 1, height - 40);
    }
    const QRect controls(0, int(top * height), tab->width(), int((bottom - top) * height));
    QVERIFY(!bar.intersects(controls));

    // The controls go out of sight: the line goes back to its place.
    emit rig.pages.player->controlsMoved(0, 0);
    QCOMPARE(tab->videoRegion()->subtitleBar()->geometry().bottom() + 1, height - 40);
}

void TestWatchTab::automaticCardFollowsTheLines()
{
    Rig rig;
    auto tab = rig.make(true);
    tab->show();
    tab->popup().setDismissDelayMs(100);
    tab->loadVideo(QStringLiteral("id:v"));
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(1, 2, "The ephemeral nature"),
                                                        cue(3, 2, "so ephemeral"), cue(5, 2, "the end"),
                                                        cue(7, 2, "luminous")});
    emit rig.pages.player->timeUpdate(1.0);
    QCOMPARE(rig.lookups.size(), 1);
    QCOMPARE(rig.lookups[0].word, QStringLiteral("ephemeral"));
    QVERIFY(!rig.lookups[0].recordRecentLookup);
    QCOMPARE(tab->session().autoCardRule().lastCueSignature(), QStringLiteral("1.0|2.0|The ephemeral nature"));
    WatchAutoWordCard* card = tab->popupViews().autoCard();
    QVERIFY(card->isVisible());
    // The default place: right edge 16 and bottom edge 80 from the video area's.
    const QSize region = tab->videoRegion()->size();
    const QSizeF size = WatchPopupGeometry::autoCardSize(region.width());
    QCOMPARE(card->size(), size.toSize());
    QVERIFY(std::abs(card->geometry().right() + 1 - (region.width() - 16)) <= 1);
    QVERIFY(std::abs(card->geometry().bottom() + 1 - (region.height() - 80)) <= 1);
    QVERIFY(!tab->popupViews().definitionPanel());

    // The same cue again opens nothing; the next line with the same word restarts the timer.
    emit rig.pages.player->timeUpdate(1.25);
    rig.lookups[0].completion(DefinitionFixtures::run());
    QVERIFY(tab->popup().isDismissTimerActive());
    emit rig.pages.player->timeUpdate(3.0);
    QCOMPARE(rig.lookups.size(), 1);
    // A line with nothing to learn removes the card.
    emit rig.pages.player->timeUpdate(5.0);
    QVERIFY(!tab->popup().state().isOpen());
    QVERIFY(!card->isVisible());

    // The next card closes by itself once its lookup has ended.
    emit rig.pages.player->timeUpdate(7.0);
    QCOMPARE(rig.lookups.size(), 2);
    rig.lookups[1].completion(DefinitionFixtures::run());
    QTRY_VERIFY(!tab->popup().state().isOpen());

    // Switching automatic cards off closes one and forgets the line.
    emit rig.pages.player->timeUpdate(1.0);
    QVERIFY(tab->popup().state().showsCard());
    rig.autoPopups.setEnabled(false);
    QVERIFY(!tab->popup().state().isOpen());
    QVERIFY(tab->session().autoCardRule().lastCueSignature().isEmpty());
    rig.autoPopups.setEnabled(true);
    emit rig.pages.player->timeUpdate(1.5);
    QVERIFY(tab->popup().state().showsCard());
    // Leaving full screen closes it at once.
    tab->setWindowFullScreen(false);
    QVERIFY(!tab->popup().state().isOpen());
}

// A drag moves the card with the pointer; where it ends is stored as
// fractions of the video area, and the card rests there from then on, in
// this tab and in the next one.
void TestWatchTab::draggedCardRestsWhereLeft()
{
    Rig rig;
    auto tab = rig.make(true);
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    QTRY_COMPARE(tab->videoRegion()->height(), tab->height());
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(1, 20, "The ephemeral nature")});
    emit rig.pages.player->timeUpdate(1.0);
    WatchAutoWordCard* card = tab->popupViews().autoCard();
    QVERIFY(card->isVisible());
    const QRect before = card->geometry();
    QCOMPARE(rig.autoPopups.storedCardCentre(), QPointF(-1, -1));

    emit card->dragMoved(QPointF(-300, -200));
    QCOMPARE(card->geometry(), before.translated(-300, -200));
    emit card->dragFinished();
    QCOMPARE(card->geometry(), before.translated(-300, -200));
    QCOMPARE(tab->popup().state().autoDragOffset, QPointF());
    const QSizeF area = tab->videoRegion()->size();
    const QPointF stored = rig.autoPopups.storedCardCentre();
    QVERIFY2(std::abs(stored.x() * area.width() - card->geometry().center().x()) <= 1 &&
                 std::abs(stored.y() * area.height() - card->geometry().center().y()) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(stored.x()).arg(stored.y())));
    QCOMPARE(Settings::shared().value(SettingsKeys::watchAutoPopupNormCenterX), stored.x());
    QCOMPARE(Settings::shared().value(SettingsKeys::watchAutoPopupNormCenterY), stored.y());

    // A drag far past the edge keeps the card inside with its margin.
    emit card->dragMoved(QPointF(-5000, -5000));
    QCOMPARE(card->geometry().topLeft(), QPoint(10, 10));
    emit card->dragFinished();

    // The next tab's card comes up where this one was left.
    const QRect left = card->geometry();
    tab.reset();
    auto next = rig.make(true);
    next->show();
    next->loadVideo(QStringLiteral("id:v"));
    QTRY_COMPARE(next->videoRegion()->height(), next->height());
    rig.captionRequests.last().completion(QList<CaptionCue>{cue(1, 20, "The ephemeral nature")});
    emit rig.pages.player->timeUpdate(1.0);
    QVERIFY(next->popupViews().autoCard()->isVisible());
    QVERIFY2((next->popupViews().autoCard()->geometry().topLeft() - left.topLeft()).manhattanLength() <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(next->popupViews().autoCard()->x()).arg(next->popupViews().autoCard()->y())));
}

void TestWatchTab::nothingStaysOverAnotherSite()
{
    Rig rig;
    auto tab = rig.make(true);
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(1, 2, "The ephemeral nature")});
    emit rig.pages.player->timeUpdate(1.0);
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
    QVERIFY(tab->popup().state().showsCard());

    // The page went to another host: it reports no time, so its last line and card go.
    emit rig.pages.player->siteChanged(false);
    QVERIFY(!tab->videoRegion()->subtitleBar()->isVisible());
    QVERIFY(!tab->popup().state().isOpen());
    QVERIFY(tab->session().autoCardRule().lastCueSignature().isEmpty());
    emit rig.pages.player->timeUpdate(1.25);
    QVERIFY(!tab->videoRegion()->subtitleBar()->isVisible());
    QVERIFY(!tab->popup().state().isOpen());

    // Back on the site, the next report shows the line and its card again.
    emit rig.pages.player->siteChanged(true);
    emit rig.pages.player->timeUpdate(1.5);
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
    QVERIFY(tab->popup().state().showsCard());
}

void TestWatchTab::panelSavesWithTheWordFirst()
{
    for (bool withCallback : {true, false}) {
        Rig rig;
        rig.withAddCallback = withCallback;
        auto tab = rig.make();
        tab->show();
        tab->loadVideo(QStringLiteral("id:v"));
        emit rig.pages.player->wordClicked(QStringLiteral("Running\n"), QPointF(0.2, 0.3));
        QCOMPARE(rig.lookups[0].word, QStringLiteral("running"));
        rig.lookups[0].completion(DefinitionFixtures::run());
        WatchDefinitionPanel* panel = tab->popupViews().definitionPanel();
        QVERIFY(panel);
        QList<AddToJournalButton*> adds = panel->findChildren<AddToJournalButton*>();
        QVERIFY(!adds.isEmpty());
        adds.first()->click();
        if (withCallback) {
            QCOMPARE(rig.added.size(), 1);
            QVERIFY2(rig.added[0].startsWith("run|"), qPrintable(rig.added[0])); // the headword, first
            QCOMPARE(adds.first()->outcome(), std::optional(JournalAddResult::stored));
        } else {
            // No callback: the button never says added.
            QCOMPARE(adds.first()->outcome(), std::optional(JournalAddResult::failed));
        }
        QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
        QVERIFY(!tab->popup().state().isOpen());
        QVERIFY(!tab->popupViews().definitionPanel());
    }
}

void TestWatchTab::panelIsPlacedForItsCappedHeight()
{
    Rig rig;
    auto tab = rig.make();
    tab->resize(1000, 640);
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    emit rig.pages.player->wordClicked(QStringLiteral("run"), QPointF(0.5, 0.9));
    rig.lookups[0].completion(DefinitionFixtures::run()); // a long entry
    WatchDefinitionPanel* panel = tab->popupViews().definitionPanel();
    QTRY_COMPARE(panel->height(), WatchDefinitionPanel::maxHeight);
    QCOMPARE(tab->popup().state().contentHeight, WatchDefinitionPanel::maxHeight);
    // Inside the video area with its margin, so the close button is in reach.
    const QRect area = tab->videoRegion()->rect();
    QVERIFY2(panel->geometry().top() >= 10, qPrintable(QString::number(panel->geometry().top())));
    QVERIFY(panel->geometry().bottom() < area.height() - 9);
    QVERIFY(area.contains(panel->mapTo(tab->videoRegion(), panel->closeButton()->geometry().center())));
    // The long entry scrolls; its scroll bar does not cover the close button.
    QScrollBar* bar = panel->findChild<QScrollArea*>()->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    const QRect barRect(bar->mapTo(panel, QPoint(0, 0)), bar->size());
    QVERIFY(!barRect.intersects(panel->closeButton()->geometry()));
    // Inside the rounded frame and its border, not across its corners.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(panel->rect()).adjusted(1, 1, -1, -1), 16, 16);
    QVERIFY2(frame.contains(QRectF(barRect)),
             qPrintable(QStringLiteral("bar %1,%2 %3x%4 in %5x%6")
                            .arg(barRect.x()).arg(barRect.y()).arg(barRect.width()).arg(barRect.height())
                            .arg(panel->width()).arg(panel->height())));
    QVERIFY(barRect.height() > panel->height() / 2);
    panel->grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-panel-long-entry.png"));
}

void TestWatchTab::panelOverTheCardHidesIt_data()
{
    QTest::addColumn<QSize>("tabSize");
    QTest::addColumn<QPointF>("stored"); // the card's centre as fractions; negative: the default place
    QTest::addColumn<bool>("covered");
    QTest::newRow("default place in a large video: beside, both seen") << QSize(1440, 940) << QPointF(-1, -1)
                                                                       << false;
    QTest::newRow("stored in the middle of a small video: the panel covers the card")
        << QSize(700, 540) << QPointF(0.5, 0.5) << true;
}

// Where no placement keeps the expanded panel clear of its card, the card
// hides under it rather than show its text through the panel's tint.
void TestWatchTab::panelOverTheCardHidesIt()
{
    QFETCH(QSize, tabSize);
    QFETCH(QPointF, stored);
    QFETCH(bool, covered);
    if (stored.x() >= 0) {
        Settings::shared().setValue(SettingsKeys::watchAutoPopupNormCenterX, stored.x());
        Settings::shared().setValue(SettingsKeys::watchAutoPopupNormCenterY, stored.y());
    }
    Rig rig;
    auto tab = rig.make(true);
    tab->resize(tabSize);
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    QTRY_COMPARE(tab->videoRegion()->height(), tab->height()); // full screen: no navigation bar
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(1, 20, "The ephemeral nature")});
    emit rig.pages.player->timeUpdate(1.0);
    rig.lookups[0].completion(DefinitionFixtures::run());
    WatchAutoWordCard* card = tab->popupViews().autoCard();
    QVERIFY(card->isVisible());
    QTRY_VERIFY(!card->graphicsEffect()); // come in
    const QRect place = card->geometry();

    emit card->expandRequested();
    WatchDefinitionPanel* panel = tab->popupViews().definitionPanel();
    QVERIFY(panel && panel->isVisible());
    QTRY_VERIFY(!panel->graphicsEffect()); // in place
    QCOMPARE(panel->geometry().intersects(card->geometry()), covered);
    QCOMPARE(card->isVisible(), !covered);
    QVERIFY(tab->popup().state().showsCard());
    tab->grab().save(QDir(TestEnvironment::artifactsDir())
                         .filePath(QStringLiteral("watch-panel-over-card-%1.png").arg(covered ? "covered" : "beside")));

    // Collapsed, the card is back where it was.
    QCOMPARE(card->geometry(), place);
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    QVERIFY(tab->popup().state().showsCard());
    QVERIFY(card->isVisible());
    QCOMPARE(card->geometry(), place);
}

void TestWatchTab::panelLook_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("windowed") << false;
    QTest::newRow("full screen") << true;
}

// Over full-screen video the panel is dark with light text and its own close
// button; windowed it keeps the desktop's colours. Its shadow follows it.
void TestWatchTab::panelLook()
{
    QFETCH(bool, fullScreen);
    Rig rig;
    auto tab = rig.make(fullScreen);
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    emit rig.pages.player->wordClicked(QStringLiteral("hello"), QPointF(0.3, 0.3));
    rig.lookups[0].completion(DefinitionFixtures::hello());
    WatchDefinitionPanel* panel = tab->popupViews().definitionPanel();
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    QTRY_VERIFY(!panel->graphicsEffect()); // faded in
    QCOMPARE(panel->isFullScreenStyle(), fullScreen);

    // The headword and the definitions in the panel's text colour.
    const QColor appText = QApplication::palette().color(QPalette::WindowText);
    const QColor expected = fullScreen ? QColor(Qt::white) : appText;
    auto* word = panel->findChild<QLabel*>(QStringLiteral("word"));
    QVERIFY(word);
    QCOMPARE(word->palette().color(QPalette::WindowText).rgb(), expected.rgb());
    const QList<QLabel*> labels = panel->definitionView()->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->text().isEmpty())
            continue;
        // Brand-coloured numbers and badges keep their colour in every scheme.
        if (label->palette().color(QPalette::WindowText).hsvSaturation() > 60)
            continue;
        QVERIFY2(label->palette().color(QPalette::WindowText).rgb() == expected.rgb(),
                 qPrintable(label->objectName() + QLatin1Char(' ') + label->text()));
    }

    // The fill, read beside the content, 4 in from the left edge.
    // Rendered without a window background, so the fill's own opacity shows.
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor fill = image.pixelColor(4, image.height() / 2);
    if (fullScreen) {
        const QColor dark = WatchDefinitionPanel::fullScreenFill();
        QCOMPARE(fill.alpha(), dark.alpha());
        QVERIFY2(std::abs(fill.red() - dark.red()) <= 1 && std::abs(fill.blue() - dark.blue()) <= 1,
                 qPrintable(fill.name(QColor::HexArgb)));
    } else {
        const QColor window = QApplication::palette().color(QPalette::Window);
        QVERIFY2(std::abs(fill.red() - window.red()) <= 1 && fill.alpha() >= 245,
                 qPrintable(fill.name(QColor::HexArgb)));
    }

    // A long entry's scroll bar is drawn in the panel's scheme too.
    const QScrollBar* bar = panel->findChild<QScrollArea*>()->verticalScrollBar();
    QCOMPARE(bar->palette().color(QPalette::Window).rgb(), panel->palette().color(QPalette::Window).rgb());

    // The close button: 24 with 10 of space in full screen, 28 with 8 otherwise.
    QPushButton* close = panel->closeButton();
    QCOMPARE(close->size(), fullScreen ? QSize(24, 24) : QSize(28, 28));
    QCOMPARE(close->geometry().top(), fullScreen ? 10 : 8);

    // The shadow: a sibling just under the panel, reaching around it, darker below than above.
    QList<WatchPopupShadow*> shadows = tab->videoRegion()->findChildren<WatchPopupShadow*>(
        QStringLiteral("watchDefinitionPanelShadow"));
    QCOMPARE(shadows.size(), 1);
    WatchPopupShadow* shadow = shadows.first();
    QVERIFY(shadow->isVisible());
    QVERIFY(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(shadow->geometry(), panel->geometry().adjusted(-shadow->reach(), -shadow->reach(), shadow->reach(),
                                                            shadow->reach()));
    const QObjectList siblings = tab->videoRegion()->children();
    QCOMPARE(siblings.indexOf(shadow) + 1, siblings.indexOf(panel));
    QVERIFY(std::abs(shadow->layers().front().color.alphaF() - (fullScreen ? 0.55 : 0.35)) < 0.01);
    const QImage shade = shadow->grab().toImage();
    const double ratio = shade.devicePixelRatio();
    const int middle = int(shade.width() / 2);
    const int below = int((shadow->reach() + panel->height() + 8) * ratio);
    const int above = int((shadow->reach() - 8) * ratio);
    QVERIFY2(qAlpha(shade.pixel(middle, below)) > qAlpha(shade.pixel(middle, above)) &&
                 qAlpha(shade.pixel(middle, below)) > 10,
             qPrintable(QStringLiteral("%1 %2").arg(qAlpha(shade.pixel(middle, below))).arg(qAlpha(shade.pixel(middle, above)))));

    // It follows a drag and goes with the panel.
    panel->move(panel->pos() + QPoint(30, 20));
    QCOMPARE(shadow->geometry().topLeft(), panel->geometry().topLeft() - QPoint(shadow->reach(), shadow->reach()));
    QPointer<WatchPopupShadow> gone(shadow);
    tab->setWindowFullScreen(!fullScreen); // a new panel for the other look
    QVERIFY(!shadow->isVisible());
    QTRY_VERIFY(!gone);
    QTRY_COMPARE(tab->videoRegion()->findChildren<WatchPopupShadow*>(
                     QStringLiteral("watchDefinitionPanelShadow")).size(), tab->popupViews().definitionPanel() ? 1 : 0);
}

void TestWatchTab::automaticCardHasItsShadow()
{
    Rig rig;
    auto tab = rig.make(true);
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(1, 2, "The ephemeral nature"), cue(3, 2, "the end")});
    WatchAutoWordCard* card = tab->popupViews().autoCard();
    auto* shadow = tab->videoRegion()->findChild<WatchPopupShadow*>(QStringLiteral("autoWordCardShadow"));
    QVERIFY(shadow);
    QVERIFY(!shadow->isVisible());
    emit rig.pages.player->timeUpdate(1.0);
    QVERIFY(card->isVisible());
    QVERIFY(shadow->isVisible());
    QCOMPARE(shadow->geometry(), card->geometry().adjusted(-shadow->reach(), -shadow->reach(), shadow->reach(),
                                                           shadow->reach()));
    QCOMPARE(shadow->layers().size(), size_t(2));
    QCOMPARE(shadow->layers()[0].offsetY, 12.0);
    emit rig.pages.player->timeUpdate(3.0); // nothing to learn: the card goes, and its shadow
    QVERIFY(!card->isVisible());
    QVERIFY(!shadow->isVisible());
}

void TestWatchTab::leavingWithWorkPending()
{
    Rig rig;
    auto tab = rig.make(true);
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    tab->session().refetchCaptions(QStringLiteral("v"));
    emit rig.pages.player->wordClicked(QStringLiteral("serene"), QPointF(0.5, 0.5));
    tab.reset();
    // Answers for the gone tab land nowhere.
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(0, 1, "late")});
    rig.captionRequests[1].completion(QList<CaptionCue>{cue(0, 1, "late")});
    rig.lookups[0].completion(DefinitionFixtures::run());

    // A new tab starts at the home page with nothing remembered.
    auto next = rig.make();
    QVERIFY(!next->session().videoID());
    QVERIFY(!next->session().watchForwardVideoID());
    QVERIFY(!next->popup().state().isOpen());
}

void TestWatchTab::closingTheWindowReleasesThePlayer()
{
    Rig rig;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tab = new YouTubeTabView(rig.services(), rig.callbacks(), false);
    layout->addWidget(tab);
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    tab->loadVideo(QStringLiteral("id:v"));
    QPointer<FakePlayer> player = rig.pages.player;
    QVERIFY(player);
    // Minimising keeps playing.
    window.showMinimized();
    QVERIFY(player);
    window.showNormal();
    window.close();
    QVERIFY(!player);
    QVERIFY(!tab->session().videoID());
    window.show();
    QTRY_VERIFY(tab->page());
    QCOMPARE(rig.pages.browsePagesMade, 2);
}

void TestWatchTab::withoutWebPagesTheTabSaysWhy()
{
    Rig rig;
    YouTubeTabView::Services services = rig.services();
    services.pages = WatchPageFactory{};
    services.pages.unavailableReason = QStringLiteral("No pages here.");
    YouTubeTabView tab(services, rig.callbacks(), false);
    tab.resize(900, 600);
    tab.show();
    QVERIFY(tab.videoRegion()->unavailableNotice()->isVisible());
    QCOMPARE(tab.videoRegion()->unavailableNotice()->findChild<QLabel*>(QStringLiteral("watchUnavailableReason"))->text(),
             QStringLiteral("No pages here."));
    QVERIFY(tab.videoRegion()->rect().contains(tab.videoRegion()->unavailableNotice()->geometry()));
    QVERIFY(!tab.page());
    QVERIFY(!tab.backEnabled() && !tab.forwardEnabled());
    tab.loadVideo(QStringLiteral("id:v"));
    QVERIFY(!tab.session().videoID());
    QVERIFY(rig.captionRequests.isEmpty());
    tab.reload();

    // With pages, no notice.
    auto normal = rig.make();
    normal->show();
    QVERIFY(!normal->videoRegion()->unavailableNotice()->isVisible());
}

void TestWatchTab::openInBrowser_data()
{
    QTest::addColumn<QString>("siteBase");
    QTest::addColumn<QString>("path");
    QTest::newRow("site at the root") << "http://127.0.0.1:8123" << "/watch";
    QTest::newRow("site under a path: the path stays") << "http://127.0.0.1:8123/mirror/" << "/mirror/watch";
}

void TestWatchTab::openInBrowser()
{
    QFETCH(QString, siteBase);
    QFETCH(QString, path);
    Rig rig;
    rig.siteBase = QUrl(siteBase);
    auto tab = rig.make();
    tab->show();
    tab->loadVideo(QStringLiteral("id:a&b=c"));
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    emit rig.pages.player->playerError();
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    QTest::mouseClick(tab->videoRegion()->openInBrowserButton(), Qt::LeftButton);
    QCOMPARE(rig.opener.opened.size(), 1);
    const QUrl opened = rig.opener.opened[0];
    QCOMPARE(opened.path(), path);
    QCOMPARE(opened.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(QUrlQuery(opened).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded),
             QStringLiteral("a&b=c"));
    tab->goBack();
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
}

QUILLOMARCH_GUITEST_MAIN(TestWatchTab)
#include "TestWatchTab.moc"
