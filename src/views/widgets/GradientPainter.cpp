#include "views/widgets/GradientPainter.h"

#include "utilities/Contrast.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QCache>
#include <QHash>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace {
// A text in a font, and the raw bytes of what else a cached drawing of it
// depends on: keys built from numbers turned into words cost more than the
// copies they find.
struct TextKey
{
    QFont font;
    QString text;
    QByteArray rest;

    friend bool operator==(const TextKey& a, const TextKey& b)
    {
        return a.rest == b.rest && a.text == b.text && a.font == b.font;
    }
    friend size_t qHash(const TextKey& key, size_t seed = 0) { return qHashMulti(seed, key.font, key.text, key.rest); }
};

template <typename T>
void appendRaw(QByteArray& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// A single line of text as the views draw it with a gradient: its glyph
// outlines and its bounds in a rect of that size, from the rect's top left.
struct Shaped
{
    QPainterPath outline;
    QRectF bounds;
};

Shaped shapedText(const QRectF& rect, int flags, const QString& text, const QFont& font)
{
    // The outlines of a text cost more than the rest of its drawing, and the
    // same few texts come again and again ("Example" on every row of a card,
    // each heading at every frame of an animation): they are made once.
    static QCache<TextKey, Shaped> shaped(64);
    TextKey key{font, text, {}};
    appendRaw(key.rest, flags);
    appendRaw(key.rest, rect.width());
    appendRaw(key.rest, rect.height());
    if (const Shaped* known = shaped.object(key))
        return *known;
    const QFontMetricsF metrics(font);
    Shaped made;
    // QPainterPath::addText draws one line from a baseline; the views use
    // it for single-line headings, so that line starts at the bounds' top.
    made.outline.addText(0, metrics.ascent(), font, text);
    made.bounds = metrics.boundingRect(QRectF(QPointF(), rect.size()), flags, text);
    // The path is shared, not copied; the entry may go at the next insert.
    shaped.insert(key, new Shaped(made));
    return made;
}

void appendGradient(QByteArray& bytes, const BrandGradient& gradient)
{
    for (const BrandGradient::Stop& stop : gradient.stops) {
        appendRaw(bytes, stop.color.toQColor().rgba64());
        appendRaw(bytes, stop.position);
    }
    appendRaw(bytes, gradient.start);
    appendRaw(bytes, gradient.end);
}
} // namespace

void GradientPainter::drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                               const QFont& font, const BrandGradient& gradient)
{
    const Shaped shaped = shapedText(rect, flags, text, font);
    const QRectF bounds = shaped.bounds.translated(rect.topLeft());
    const QPainterPath& outline = shaped.outline;
    if (painter.transform().type() > QTransform::TxTranslate ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.window() != painter.viewport() ||
        !painter.device()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outline.translated(bounds.topLeft()), gradient.toQGradient(bounds));
        painter.restore();
        return;
    }
    // Filling glyph outlines with a gradient is the dearest drawing of a
    // card, and its labels repeat ("Example" on every row, the same heading
    // on every card): each is filled once, for the fraction of a pixel it
    // starts at, and copied after that. The copy holds all of the glyphs,
    // which can reach past the text's advance and line.
    const qreal ratio = painter.device()->devicePixelRatio();
    const QRectF area = outline.boundingRect().united(QRectF(QPointF(), bounds.size())).adjusted(-1, -1, 1, 1);
    const QPointF origin = painter.transform().map(bounds.topLeft() + area.topLeft()) * ratio;
    const QPointF whole(std::floor(origin.x()), std::floor(origin.y()));
    const QPointF fraction = origin - whole;
    static QCache<TextKey, QImage> filled(4096); // in KiB
    TextKey key{font, text, {}};
    appendRaw(key.rest, bounds.size());
    appendRaw(key.rest, ratio);
    appendRaw(key.rest, fraction);
    appendGradient(key.rest, gradient);
    // A copy shares the cached pixels: the cache may drop its entry, or a
    // new one past its size, as soon as anything is inserted.
    QImage image;
    if (const QImage* known = filled.object(key)) {
        image = *known;
    } else {
        const QSize pixels(int(std::ceil(area.width() * ratio + fraction.x())) + 1,
                           int(std::ceil(area.height() * ratio + fraction.y())) + 1);
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter fill(&image);
            fill.setRenderHint(QPainter::Antialiasing);
            fill.translate(fraction);
            fill.scale(ratio, ratio);
            fill.translate(-area.topLeft());
            fill.fillPath(outline, gradient.toQGradient(QRectF(QPointF(), bounds.size())));
        }
        image.setDevicePixelRatio(ratio);
        const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        if (cost <= filled.maxCost()) {
            filled.insert(key, new QImage(image), cost);
        }
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(whole / ratio, image);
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
