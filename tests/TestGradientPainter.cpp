#include "TestEnvironment.h"

#include "utilities/AppGradients.h"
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
};

namespace {
QImage canvas(qreal ratio)
{
    QImage image(QSize(220, 48) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// The text filled straight from its outline, as one fill would draw it.
QImage filledDirectly(const QRectF& rect, const QString& text, const QFont& font, const BrandGradient& gradient,
                      qreal ratio)
{
    QImage image = canvas(ratio);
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

QUILLOMARCH_GUITEST_MAIN(TestGradientPainter)
#include "TestGradientPainter.moc"
