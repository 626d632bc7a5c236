#include "views/widgets/GradientPainter.h"

#include "utilities/Contrast.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QCache>
#include <QHash>
#include <QPainterPath>
#include <QWidget>

void GradientPainter::drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                               const QFont& font, const BrandGradient& gradient)
{
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(rect, flags, text);
    // The outlines of a text cost more than the rest of its drawing, and the
    // same few texts come again and again ("Example" on every row of a card,
    // each heading at every frame of an animation): they are made once.
    static QCache<QString, QPainterPath> outlines(64);
    const QString key = font.toString() + QLatin1Char('\n') + text;
    QPainterPath* outline = outlines.object(key);
    if (!outline) {
        outline = new QPainterPath;
        // QPainterPath::addText draws one line from a baseline; the views use
        // it for single-line headings, so that line starts at the bounds' top.
        outline->addText(0, metrics.ascent(), font, text);
        outlines.insert(key, outline);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline->translated(bounds.topLeft()), gradient.toQGradient(bounds));
    painter.restore();
}

BrandGradient GradientPainter::readable(const BrandGradient& gradient, const QList<QColor>& backgrounds)
{
    // Every label of a card works out the same few answers as it is first
    // drawn (a card has one per row); each is found once.
    static QHash<QByteArray, BrandGradient> found;
    QByteArray key;
    for (const BrandGradient::Stop& stop : gradient.stops)
        key += stop.color.toQColor().name(QColor::HexArgb).toLatin1() + '@' + QByteArray::number(stop.position) + ' ';
    for (const QColor& background : backgrounds)
        key += background.name(QColor::HexArgb).toLatin1() + ' ';
    if (const auto known = found.constFind(key); known != found.constEnd()) {
        BrandGradient result = gradient;
        result.stops = known->stops;
        return result;
    }
    BrandGradient result = gradient;
    for (BrandGradient::Stop& stop : result.stops) {
        // A little over the minimum: the painted colour is rounded to whole steps.
        const QColor color = Contrast::readable(stop.color.toQColor(), backgrounds, Contrast::textMinimum + 0.1);
        stop.color = BrandColor{color.redF(), color.greenF(), color.blueF(), stop.color.opacity};
    }
    // Palettes are few; a bound all the same.
    if (found.size() >= 64)
        found.clear();
    found.insert(key, result);
    return result;
}

void GradientPainter::fillRoundedRect(QPainter& painter, const QRectF& rect, qreal radius,
                                      const BrandGradient& gradient)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, gradient.toQGradient(rect));
    painter.restore();
}

void pointingHandCursor(QWidget* widget)
{
    widget->setCursor(Qt::PointingHandCursor);
}
