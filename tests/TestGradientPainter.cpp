#include "TestEnvironment.h"

#include "utilities/AppGradients.h"
#include "views/widgets/GradientLabel.h"
#include "views/widgets/GradientPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

// Gradient text is filled once and copied from then on: each copy must show
// the pixels a fill of its own would, wherever it lands and whatever the
// glyphs reach past.
class TestGradientPainter : public QObject
{
    Q_OBJECT

private slots:
    void copiesShowWhatAFillWould_data();
    void copiesShowWhatAFillWould();
    void textPastTheCopiesRoomIsDrawnWhole_data();
    void textPastTheCopiesRoomIsDrawnWhole();
    void headingFromOutsideIsElided_data();
    void headingFromOutsideIsElided();
};

namespace {
QImage canvas(qreal ratio, QSize size = QSize(220, 48))
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// The text filled straight from its outline, as one fill would draw it.
QImage filledDirectly(const QRectF& rect, const QString& text, const QFont& font, const BrandGradient& gradient,
                      qreal ratio, QSize size = QSize(220, 48))
{
    QImage image = canvas(ratio, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    QPainterPath outline;
    outline.addText(0, metrics.ascent(), font, text);
    painter.fillPath(outline.translated(bounds.topLeft()), gradient.toQGradient(bounds));
    return image;
}

// An edge pixel of a glyph placed at a fraction of a pixel can round a little
// apart from one filled in place; a glyph a pixel off, cut short or in
// another colour differs by far more.
constexpr int closeEnough = 32;

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(left[x]) - qRed(right[x])),
                                std::abs(qGreen(left[x]) - qGreen(right[x])),
                                std::abs(qBlue(left[x]) - qBlue(right[x]))});
        }
    }
    return largest;
}
} // namespace

void TestGradientPainter::copiesShowWhatAFillWould_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<qreal>("ratio");
    QFont label;
    label.setPixelSize(12);
    label.setWeight(QFont::DemiBold);
    QFont slanted = label;
    slanted.setItalic(true);
    slanted.setPixelSize(22);
    QTest::newRow("on whole pixels") << "Example" << label << QPointF(10, 8) << 1.0;
    QTest::newRow("a quarter pixel in") << "Example" << label << QPointF(10.25, 8.25) << 1.0;
    QTest::newRow("past the half") << "Example" << label << QPointF(40.6, 3.7) << 1.0;
    QTest::newRow("on a screen of twice the pixels") << "Example" << label << QPointF(10.3, 8.5) << 2.0;
    QTest::newRow("glyphs past their advance") << "jiff" << slanted << QPointF(4, 2) << 1.0;
}

void TestGradientPainter::copiesShowWhatAFillWould()
{
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(QPointF, at);
    QFETCH(qreal, ratio);
    const BrandGradient& gradient = AppGradients::brand();
    const QRectF rect(at, QSizeF(180, 30));
    const QImage expected = filledDirectly(rect, text, font, gradient, ratio);
    // The first draw fills, the second copies; both at the same place, then
    // a copy at another place.
    for (int round = 0; round < 2; ++round) {
        QImage drawn = canvas(ratio);
        QPainter painter(&drawn);
        GradientPainter::drawText(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, text, font, gradient);
        painter.end();
        QVERIFY2(largestDifference(drawn, expected) <= closeEnough,
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(largestDifference(drawn, expected))));
    }
    QImage moved = canvas(ratio);
    QPainter painter(&moved);
    painter.translate(7, 3);
    GradientPainter::drawText(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, text, font, gradient);
    painter.end();
    QVERIFY(largestDifference(moved, filledDirectly(rect.translated(7, 3), text, font, gradient, ratio)) <= closeEnough);
}

QFont boldFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Bold);
    return font;
}

void TestGradientPainter::textPastTheCopiesRoomIsDrawnWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<qreal>("ratio");
    // Filled, each is a picture of more than the copies are given room for.
    QTest::newRow("800 letters on a screen of twice the pixels") << QString(800, QLatin1Char('W')) << 16 << 2.0;
    QTest::newRow("300 large letters") << QString(300, QLatin1Char('W')) << 64 << 1.0;
}

// A text whose filled picture is too large to keep is drawn all the same,
// from the picture just filled.
void TestGradientPainter::textPastTheCopiesRoomIsDrawnWhole()
{
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(qreal, ratio);
    const QFont font = boldFont(pixelSize);
    const QSize size(int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 20, pixelSize * 2);
    const QRectF rect(QPointF(4, 2), QSizeF(size) - QSizeF(8, 4));
    const BrandGradient& gradient = AppGradients::brand();
    const QImage expected = filledDirectly(rect, text, font, gradient, ratio, size);
    QImage drawn = canvas(ratio, size);
    QPainter painter(&drawn);
    GradientPainter::drawText(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, text, font, gradient);
    painter.end();
    QVERIFY2(largestDifference(drawn, expected) <= closeEnough,
             qPrintable(QString::number(largestDifference(drawn, expected))));
}

void TestGradientPainter::headingFromOutsideIsElided_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("elided");
    QTest::newRow("a part of speech") << "ADJECTIVE SATELLITE" << false;
    QTest::newRow("a heading of the app") << "Recommended for You" << false;
    QTest::newRow("a reply of thousands of letters") << QString(3000, QLatin1Char('W')) << true;
    QTest::newRow("a reply of thousands of words") << QString("NOUN ").repeated(1000) << true;
}

// A one-line heading of a text from outside keeps a heading's width however
// long the text, and draws as much of it as fits, then an ellipsis.
void TestGradientPainter::headingFromOutsideIsElided()
{
    QFETCH(QString, text);
    QFETCH(bool, elided);
    const QFont font = boldFont(16);
    const QFontMetricsF metrics(font);
    GradientLabel label(text, font, AppGradients::brand());
    label.resize(label.sizeHint());
    QCOMPARE(label.text(), text);
    QCOMPARE(label.minimumSizeHint(), label.sizeHint());
    const int fullWidth = int(std::ceil(metrics.horizontalAdvance(text))) + 2;
    if (!elided) {
        QCOMPARE(label.sizeHint().width(), fullWidth);
    } else {
        QVERIFY2(label.sizeHint().width() <= 32 * metrics.height(), qPrintable(QString::number(label.sizeHint().width())));
    }
    // What it draws is what a fill of the shown text would draw.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, label.width());
    QCOMPARE(shown.endsWith(QChar(0x2026)), elided);
    const QSize size = label.size();
    QImage drawn = canvas(1.0, size);
    label.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    const BrandGradient readable =
        GradientPainter::readable(AppGradients::brand(), {label.palette().color(QPalette::Window),
                                                          label.palette().color(QPalette::Base)});
    QVERIFY(largestDifference(drawn, filledDirectly(QRectF(QPointF(), size), shown, font, readable, 1.0, size)) <=
            closeEnough);
}

QUILLOMARCH_GUITEST_MAIN(TestGradientPainter)
#include "TestGradientPainter.moc"
