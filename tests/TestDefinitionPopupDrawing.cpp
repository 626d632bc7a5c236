#include "TestSpeakers.h"
#include "DefinitionFixtures.h"
#include "DefinitionPopupFixture.h"
#include "FakeWindows.h"
#include "TestEnvironment.h"
#include "TextContrast.h"

#include "views/widgets/AccessibleRoles.h"
#include "views/card/CardShadow.h"
#include "views/card/DefinitionPopupView.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using DefinitionPopupFixture::def;
using DefinitionPopupFixture::make;
using DefinitionPopupFixture::meaning;

// How the floating card is drawn on Qt's offscreen platform: its margin
// without a compositor, its shadow made once for a size, and its texts and
// colours in a light and a dark palette.
class TestDefinitionPopupDrawing : public QObject, private DefinitionPopupFixture::Cards
{
    Q_OBJECT

private slots:
    void initTestCase();

    void withoutCompositingTheMarginIsLeftOut();
    void cardsOfOneSizeShareTheirShadow();
    void textReadsInEveryPalette_data();
    void textReadsInEveryPalette();
    void aShownCardTakesANewPalette();
};

void TestDefinitionPopupDrawing::initTestCase()
{
    AccessibleRoles::install();
}

void TestDefinitionPopupDrawing::withoutCompositingTheMarginIsLeftOut()
{
    const FakeWindowCompositing noCompositor(false);
    DefinitionPopupView card(m_ai.config, testSpeakers(), noCompositor, "run", DefinitionFixtures::run(), false, nullptr,
                             nullptr, nullptr);
    QCOMPARE(card.margin(), 0);
    QCOMPARE(card.width(), DefinitionPopupView::cardWidth);
    QVERIFY(!card.testAttribute(Qt::WA_TranslucentBackground));
}

// A new card opens for every lookup, most often at the size of the last one;
// its shadow is blurred once for that size, not again for every card.
void TestDefinitionPopupDrawing::cardsOfOneSizeShareTheirShadow()
{
    const QSize size(484, 600);
    const QRectF card = QRectF(QPointF(0, 0), size).adjusted(32, 32, -32, -32);
    const QImage first = CardShadow::render(size, card, 20, 1);
    const QImage again = CardShadow::render(size, card, 20, 1);
    QCOMPARE(again.cacheKey(), first.cacheKey());
    // Another size, or the same at another pixel ratio, is drawn for itself.
    const QSize shorter(484, 300);
    const QImage other = CardShadow::render(shorter, QRectF(QPointF(0, 0), shorter).adjusted(32, 32, -32, -32), 20, 1);
    QVERIFY(other.cacheKey() != first.cacheKey());
    QCOMPARE(other.size(), shorter);
    const QImage sharper = CardShadow::render(size, card, 20, 2);
    QCOMPARE(sharper.size(), size * 2);
    QCOMPARE(sharper.devicePixelRatio(), 2.0);
    // The shadow falls below the card.
    QVERIFY(qAlpha(first.pixel(242, 572)) > 0);
}

void TestDefinitionPopupDrawing::textReadsInEveryPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Every text of a card reaches 4.5:1 against what is drawn under it: the
// word, the part-of-speech headings, the definitions' numbers, texts and
// examples and the faint source line at the foot.
void TestDefinitionPopupDrawing::textReadsInEveryPalette()
{
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(TextContrast::palette(dark));
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    DefinitionPopupView* card = makeCard(
        "run",
        make(std::nullopt, {}, {meaning("noun", {def("a score in baseball", "\"he hit a run\"")}), meaning("verb", {def("move fast")})},
             QStringList{"macOS Dictionary"}),
        false);
    QVERIFY(QTest::qWaitForWindowExposed(card));
    QTRY_VERIFY(!card->findChildren<QLabel*>("sourceLabel").isEmpty());
    const QStringList faults = TextContrast::faults(card);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
}

// A card's shadow, fill and border are drawn once for its size and kept:
// a card on screen when the desktop turns dark is drawn in the new colours,
// as a card made after the change is.
void TestDefinitionPopupDrawing::aShownCardTakesANewPalette()
{
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    const DictionaryResult result = make(std::nullopt, {}, {meaning("noun", {def("a score in baseball")})});
    QApplication::setPalette(TextContrast::palette(false));
    DefinitionPopupView* shown = makeCard("run", result, false);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // Inside the card, in its padding left of the texts.
    const QPoint inside(shown->margin() + 6, shown->height() / 2);
    const QColor light = shown->grab().toImage().pixelColor(inside);
    QApplication::setPalette(TextContrast::palette(true));
    QCoreApplication::processEvents();
    const QColor turned = shown->grab().toImage().pixelColor(inside);
    DefinitionPopupView* fresh = makeCard("run", result, false);
    QVERIFY(QTest::qWaitForWindowExposed(fresh));
    QCOMPARE(fresh->size(), shown->size());
    QCOMPARE(turned, fresh->grab().toImage().pixelColor(inside));
    QVERIFY(turned != light);
}

QUILLOMARCH_GUITEST_MAIN(TestDefinitionPopupDrawing)
#include "TestDefinitionPopupDrawing.moc"
