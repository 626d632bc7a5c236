#include "TestEnvironment.h"
#include "WatchTabFixture.h"

#include "services/watch/CaptionText.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchDefinitionPanel.h"
#include "views/watch/WatchPopupViews.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/YouTubeTabView.h"

#include <QDir>
#include <QLabel>
#include <QSet>
#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(YouTubeCaptionError)

using WatchTabFixture::cue;
using WatchTabFixture::Rig;

// The Watch tab's captions over fake web pages and downloads: late and
// failed downloads, and the subtitle bar that shows the current line, wraps
// it, and keeps clear of the player's controls.
class TestWatchTabCaptions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lateCaptionsAreDropped();
    void captionFailures_data();
    void captionFailures();
    void subtitleBarFollowsTheCue();
    void subtitleBarWrapsLongLines_data();
    void subtitleBarWrapsLongLines();
    void aCutWordLeavesTheLineInSight();
    void subtitleBarKeepsClearOfThePlayersControls_data();
    void subtitleBarKeepsClearOfThePlayersControls();
};

void TestWatchTabCaptions::init()
{
    WatchTabFixture::resetSettings();
}

void TestWatchTabCaptions::lateCaptionsAreDropped()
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

void TestWatchTabCaptions::captionFailures_data()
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

void TestWatchTabCaptions::captionFailures()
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

void TestWatchTabCaptions::subtitleBarFollowsTheCue()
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

void TestWatchTabCaptions::subtitleBarWrapsLongLines_data()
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
void TestWatchTabCaptions::subtitleBarWrapsLongLines()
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
void TestWatchTabCaptions::aCutWordLeavesTheLineInSight()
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

void TestWatchTabCaptions::subtitleBarKeepsClearOfThePlayersControls_data()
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
void TestWatchTabCaptions::subtitleBarKeepsClearOfThePlayersControls()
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

QUILLOMARCH_GUITEST_MAIN(TestWatchTabCaptions)
#include "TestWatchTabCaptions.moc"
