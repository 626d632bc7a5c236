/*
 * Checks CardPlacement's two calculations against rows of expected geometry. panelOrigin gives
 * where a card window first goes for a pointer, a visible area, a card height and a shadow margin;
 * resizedPanel gives where an already placed window moves when its card changes height. A window
 * is the card plus the margin on every side, so by the rows a card 420 wide makes a window 484
 * wide with margin 32. Each resizedPanel result is also checked to keep the card 8 inside the area
 * unless the card is taller than it.
 */
#include "TestEnvironment.h"
#include "utilities/CardPlacement.h"

#include <QtTest>

// Where the card's window goes for a pointer and a visible area (y down).
class TestCardPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void resizedPanel_data();
    void resizedPanel();
};

void TestCardPlacement::placement_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("cardHeight");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<int>("margin");

    // In these rows the card's own corner lands 8 right of and below the pointer when there is
    // room, and the window origin backs off by the margin: pointer 500,300 gives card 508,308 and
    // window 476,276.
    const QRect full(0, 0, 1920, 1080);
    QTest::newRow("room right and below") << QPoint(500, 300) << full << 580 << QPoint(476, 276) << 32;
    // Too near the right edge, the card's right side goes 8 left of the pointer: 1800-8=1792,
    // minus the card's 420 is 1372, minus 32 is 1340.
    QTest::newRow("near the right edge: card left of pointer") << QPoint(1800, 300) << full << 580 << QPoint(1340, 276) << 32;
    // The card is centred in the 600-wide area: (600-420)/2=90, window 58; the same row with no
    // margin expects 90.
    QTest::newRow("narrow area: centred") << QPoint(300, 300) << QRect(0, 0, 600, 1080) << 580 << QPoint(58, 276) << 32;
    // Centring still applies when the area is narrower: (400-420)/2=-10, window -42, so the card
    // spills out on both sides.
    QTest::newRow("narrower than the card: pushed both ways")
        << QPoint(200, 300) << QRect(0, 0, 400, 1080) << 580 << QPoint(-42, 276) << 32;
    // Too near the bottom, the card's bottom goes 8 above the pointer: 1000-8=992, minus 580 is
    // 412, window 380.
    QTest::newRow("near the bottom: card above pointer") << QPoint(500, 1000) << full << 580 << QPoint(476, 380) << 32;
    QTest::newRow("compact card near the bottom") << QPoint(500, 900) << full << 380 << QPoint(476, 480) << 32;
    // Below would end at 408+580=988 and above leaves only 392, both too little in an 800 area, so
    // the card is centred: (800-580)/2=110, window 78.
    QTest::newRow("no room above or below: centred") << QPoint(500, 400) << QRect(0, 0, 1920, 800) << 580
                                                      << QPoint(476, 78) << 32;
    QTest::newRow("centred, then kept 8 inside the top")
        << QPoint(500, 150) << QRect(0, 0, 1920, 700) << 580 << QPoint(476, -24) << 32;
    QTest::newRow("area below a top panel") << QPoint(500, 40) << QRect(0, 30, 1920, 1050) << 580 << QPoint(476, 16) << 32;
    QTest::newRow("second screen to the right") << QPoint(2000, 500) << QRect(1920, 0, 1280, 1024) << 380
                                                << QPoint(1976, 476) << 32;
    QTest::newRow("no shadow margin") << QPoint(500, 300) << full << 580 << QPoint(508, 308) << 0;
    // Above the pointer the card would end at 582, past the area's 568, so it sits with its top 8
    // inside instead.
    QTest::newRow("pointer in a bottom panel's strip: above it, 8 inside the area")
        << QPoint(300, 590) << QRect(0, 0, 800, 568) << 552 << QPoint(308, 8) << 0;
    QTest::newRow("no shadow margin, centred") << QPoint(300, 300) << QRect(0, 0, 600, 1080) << 580 << QPoint(90, 308)
                                               << 0;
}

void TestCardPlacement::placement()
{
    QFETCH(QPoint, pointer);
    QFETCH(QRect, area);
    QFETCH(int, cardHeight);
    QFETCH(QPoint, origin);
    QFETCH(int, margin);
    QCOMPARE(CardPlacement::panelOrigin(pointer, area, cardHeight, margin), origin);
}

// A card that grows (its AI insight came) or shrinks from where it was
// placed: the whole card stays inside the visible area, 8 pixels from an
// edge it would otherwise pass, and one too tall for the area is cut to it.
void TestCardPlacement::resizedPanel_data()
{
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("cardHeight");
    QTest::addColumn<QRect>("resized");
    // Where the pointer (the selected word) is, when the row gives one.
    QTest::addColumn<bool>("withPointer");
    QTest::addColumn<QPoint>("pointer");

    // The areas stand for a full screen and for screens less a bottom tray of 30, a top panel of
    // 30 and a left dock of 64.
    const QRect full(0, 0, 1440, 900);
    const QRect bottomPanel(0, 0, 1440, 870);
    const QRect topPanel(0, 30, 1440, 870);
    const QRect leftDock(64, 0, 1376, 900);
    // Panels as placed for a compact card of 380 (window 444 high, margin 32).
    QTest::newRow("room below: the top edge stays")
        << QRect(476, 176, 484, 444) << full << 580 << QRect(476, 176, 484, 644) << false << QPoint();
    // The card at 476..856 growing to 580 would end at 1056, past 900-8=892, so its bottom goes to
    // 892 and its top to 312, window 280.
    QTest::newRow("near the bottom edge: moves up")
        << QRect(476, 444, 484, 444) << full << 580 << QRect(476, 280, 484, 644) << false << QPoint();
    // Card top 644 plus 437 would end at 1081; it moves to 455..892, with the window at 423 and
    // 437+64=501 high.
    QTest::newRow("measured fault: card 644..1081 on a 900 screen")
        << QRect(476, 612, 484, 444) << full << 437 << QRect(476, 423, 484, 501) << false << QPoint();
    QTest::newRow("bottom, above a tray that reserves 30")
        << QRect(476, 414, 484, 444) << bottomPanel << 580 << QRect(476, 250, 484, 644) << false << QPoint();
    QTest::newRow("bottom-right corner")
        << QRect(948, 444, 484, 444) << full << 580 << QRect(948, 280, 484, 644) << false << QPoint();
    QTest::newRow("bottom-left corner beside a dock")
        << QRect(40, 444, 484, 444) << leftDock << 580 << QRect(40, 280, 484, 644) << false << QPoint();
    // The card's top here is 38, already 8 below the area's top of 30, so growing down is the only
    // way.
    QTest::newRow("top edge below a top panel: grows down")
        << QRect(476, 6, 484, 444) << topPanel << 580 << QRect(476, 6, 484, 644) << false << QPoint();
    QTest::newRow("top-right corner below a top panel")
        << QRect(948, 6, 484, 444) << topPanel << 580 << QRect(948, 6, 484, 644) << false << QPoint();
    // An area 500 high fits a card of 500-16=484 at most; the window is 484+64=548 high at -24, so
    // the card starts at 8.
    QTest::newRow("area shorter than the card: cut to it, 8 inside")
        << QRect(476, 100, 484, 444) << QRect(0, 0, 1440, 500) << 580 << QRect(476, -24, 484, 548) << false << QPoint();
    QTest::newRow("short area below a top panel")
        << QRect(476, 100, 484, 444) << QRect(0, 40, 1440, 460) << 580 << QRect(476, 16, 484, 508) << false << QPoint();
    // Area coordinates are absolute: a second screen starting at 1080 ends its area at 1950, so
    // the card ends at 1942 and the window starts at 1330.
    QTest::newRow("second screen below the first")
        << QRect(476, 1500, 484, 444) << QRect(0, 1080, 1440, 870) << 580 << QRect(476, 1330, 484, 644) << false << QPoint();
    QTest::newRow("shrinking keeps the top edge")
        << QRect(476, 176, 484, 644) << full << 380 << QRect(476, 176, 484, 444) << false << QPoint();
    // Placed for a compact card beside the pointer: the edge facing it stays
    // where the area allows, so the card grows away from the selected word.
    QTest::newRow("above the pointer: grows upwards")
        << QRect(476, 280, 484, 444) << full << 580 << QRect(476, 80, 484, 644) << true << QPoint(500, 700);
    QTest::newRow("below the pointer: grows downwards")
        << QRect(476, 76, 484, 444) << full << 580 << QRect(476, 76, 484, 644) << true << QPoint(500, 100);
    // Growing upward from a bottom of 552 would need a top of -28, so the top is held at 8 and the
    // card grows down instead, to 588.
    QTest::newRow("above the pointer, no room above: down to 8 inside")
        << QRect(476, 140, 484, 444) << full << 580 << QRect(476, -24, 484, 644) << true << QPoint(500, 560);
    QTest::newRow("above the pointer, a tray below")
        << QRect(476, 260, 484, 444) << bottomPanel << 580 << QRect(476, 60, 484, 644) << true << QPoint(500, 680);
    // The card at 112..692, above the pointer at 700, keeps its bottom at 692 when shrinking to
    // 380, so its top moves to 312, window 280.
    QTest::newRow("shrinking above the pointer keeps the bottom edge")
        << QRect(476, 80, 484, 644) << full << 380 << QRect(476, 280, 484, 444) << true << QPoint(500, 700);
}

void TestCardPlacement::resizedPanel()
{
    QFETCH(QRect, panel);
    QFETCH(QRect, area);
    QFETCH(int, cardHeight);
    QFETCH(QRect, resized);
    QFETCH(bool, withPointer);
    QFETCH(QPoint, pointer);
    const int margin = CardPlacement::shadowMargin;
    // The pointer is passed only in rows that give one; the others pass nullopt.
    const QRect got = CardPlacement::resizedPanel(panel, area, cardHeight, margin,
                                                  withPointer ? std::optional<QPoint>(pointer) : std::nullopt);
    QCOMPARE(got, resized);
    // Whatever the case, the card itself lies 8 inside the area or nearer its middle.
    const QRect card = got.adjusted(margin, margin, -margin, -margin);
    // The area less 8 at top and bottom must hold the card; only a card taller than the whole area
    // is let through, and only the vertical edges are narrowed.
    QVERIFY2(area.adjusted(0, 8, 0, -8).contains(card) || card.height() > area.height(),
             qPrintable(QStringLiteral("card %1,%2 %3x%4")
                            .arg(card.x())
                            .arg(card.y())
                            .arg(card.width())
                            .arg(card.height())));
}

QUILLOMARCH_TEST_MAIN(TestCardPlacement)
#include "TestCardPlacement.moc"
