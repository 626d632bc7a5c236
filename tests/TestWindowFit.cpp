/*
 * Checks WindowFit::placed, which picks where a top-level window's client area goes from the size
 * it asks, the frame margins the window manager adds and the screen's work area. Each row gives
 * the expected rectangle, and every row must also keep the framed window inside the area.
 */
#include "TestEnvironment.h"
#include "utilities/WindowFit.h"

#include <QtTest>

// Where a top-level window opens for the size it asks, the frame the window
// manager gives it and the work area (y down).
class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void placed_data();
    void placed();
};

void TestWindowFit::placed_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("window");

    const QMargins titled(1, 22, 1, 1);
    // Centring counts the frame: the outer size is 522 x 663, so x = (1920 - 522) / 2 + 1 = 700
    // and y = (1080 - 663) / 2 + 22 = 230, with the half pixel dropped.
    QTest::newRow("room enough: its size, centred")
        << QSize(520, 640) << titled << QRect(0, 0, 1920, 1080) << QRect(700, 230, 520, 640);
    // The height is capped at 568 - 22 - 1 = 545, and the frame's top meets the area's top, so y =
    // 22; x = (800 - 522) / 2 + 1 = 140.
    QTest::newRow("taller than the area above a panel: shrinks, title bar on screen")
        << QSize(520, 640) << titled << QRect(0, 0, 800, 568) << QRect(140, 22, 520, 545);
    QTest::newRow("as large as the screen: shrinks both ways")
        << QSize(800, 600) << titled << QRect(0, 0, 800, 568) << QRect(1, 22, 798, 545);
    QTest::newRow("below a top panel")
        << QSize(520, 640) << titled << QRect(0, 32, 800, 568) << QRect(140, 54, 520, 545);
    QTest::newRow("no frame") << QSize(520, 640) << QMargins() << QRect(0, 0, 800, 568)
                              << QRect(140, 0, 520, 568);
    QTest::newRow("second screen") << QSize(800, 600) << QMargins() << QRect(1920, 0, 1280, 1024)
                                   << QRect(2160, 212, 800, 600);
}

void TestWindowFit::placed()
{
    QFETCH(QSize, wanted);
    QFETCH(QMargins, frame);
    QFETCH(QRect, area);
    QFETCH(QRect, window);
    const QRect got = WindowFit::placed(wanted, frame, area);
    QCOMPARE(got, window);
    // The window plus its frame must lie wholly in the area, so no part of the frame is off
    // screen.
    QVERIFY(area.contains(got.marginsAdded(frame)));
}

QUILLOMARCH_TEST_MAIN(TestWindowFit)
#include "TestWindowFit.moc"
