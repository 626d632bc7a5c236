#include "DefinitionFixtures.h"
#include "TestEnvironment.h"
#include "WatchTabFixture.h"

#include "utilities/Settings.h"
#include "views/card/AddToJournalButton.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchAutoWordCard.h"
#include "views/watch/WatchDefinitionPanel.h"
#include "views/watch/WatchPopupGeometry.h"
#include "views/watch/WatchPopupShadow.h"
#include "views/watch/WatchPopupViews.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/YouTubeTabView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

using WatchTabFixture::cue;
using WatchTabFixture::Rig;

// The Watch tab's cards over fake web pages and lookups: the automatic word
// card that follows the lines and rests where it is dragged, the definition
// panel, its place, its look and what it saves, and their shadows.
class TestWatchTabCards : public QObject
{
    Q_OBJECT

private slots:
    void init();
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
};

void TestWatchTabCards::init()
{
    WatchTabFixture::resetSettings();
}

void TestWatchTabCards::automaticCardFollowsTheLines()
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
void TestWatchTabCards::draggedCardRestsWhereLeft()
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

void TestWatchTabCards::nothingStaysOverAnotherSite()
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

void TestWatchTabCards::panelSavesWithTheWordFirst()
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
            QCOMPARE(adds.first()->outcome(), std::optional(JournalAddResult::notAdded));
        }
        QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
        QVERIFY(!tab->popup().state().isOpen());
        QVERIFY(!tab->popupViews().definitionPanel());
    }
}

void TestWatchTabCards::panelIsPlacedForItsCappedHeight()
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

void TestWatchTabCards::panelOverTheCardHidesIt_data()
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
void TestWatchTabCards::panelOverTheCardHidesIt()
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

void TestWatchTabCards::panelLook_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("windowed") << false;
    QTest::newRow("full screen") << true;
}

// Over full-screen video the panel is dark with light text and its own close
// button; windowed it keeps the desktop's colours. Its shadow follows it.
void TestWatchTabCards::panelLook()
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

void TestWatchTabCards::automaticCardHasItsShadow()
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

QUILLOMARCH_GUITEST_MAIN(TestWatchTabCards)
#include "TestWatchTabCards.moc"
