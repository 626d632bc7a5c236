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
};

void TestCardPlacement::placement_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("cardHeight");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<int>("margin");

    const QRect full(0, 0, 1920, 1080);
    QTest::newRow("room right and below") << QPoint(500, 300) << full << 580 << QPoint(476, 276) << 32;
    QTest::newRow("near the right edge: card left of pointer") << QPoint(1800, 300) << full << 580 << QPoint(1340, 276) << 32;
    QTest::newRow("narrow area: centred") << QPoint(300, 300) << QRect(0, 0, 600, 1080) << 580 << QPoint(58, 276) << 32;
    QTest::newRow("narrower than the card: pushed both ways")
        << QPoint(200, 300) << QRect(0, 0, 400, 1080) << 580 << QPoint(-42, 276) << 32;
    QTest::newRow("near the bottom: card above pointer") << QPoint(500, 1000) << full << 580 << QPoint(476, 380) << 32;
    QTest::newRow("compact card near the bottom") << QPoint(500, 900) << full << 380 << QPoint(476, 480) << 32;
    QTest::newRow("no room above or below: centred") << QPoint(500, 400) << QRect(0, 0, 1920, 800) << 580
                                                      << QPoint(476, 78) << 32;
    QTest::newRow("centred, then kept 8 inside the top")
        << QPoint(500, 150) << QRect(0, 0, 1920, 700) << 580 << QPoint(476, -24) << 32;
    QTest::newRow("area below a top panel") << QPoint(500, 40) << QRect(0, 30, 1920, 1050) << 580 << QPoint(476, 16) << 32;
    QTest::newRow("second screen to the right") << QPoint(2000, 500) << QRect(1920, 0, 1280, 1024) << 380
                                                << QPoint(1976, 476) << 32;
    QTest::newRow("no shadow margin") << QPoint(500, 300) << full << 580 << QPoint(508, 308) << 0;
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

QUILLOMARCH_TEST_MAIN(TestCardPlacement)
#include "TestCardPlacement.moc"
