/*
 * Draws a card's drop shadow as an image the size of the painted area. Each shadow layer fills the
 * card's rounded rectangle, moved down by its offset, into an alpha-only image and softens it with
 * three box-blur passes. One `render` overload adds two fixed black layers together and keeps its
 * last image. The overload that takes layers tints each layer with its colour and paints them in
 * order. `reach` says how far past the card a set of layers can draw.
 */
#include "views/card/CardShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Blurs one row (stride 1) or one column (stride of a scan line) in place with a sliding sum.
// Samples past either end repeat the end pixel, so for a lone 255 between zeros at radius 1, each
// of the three pixels becomes 85.
void boxBlurLine(uchar* alpha, int count, int stride, int radius, std::vector<int>& buffer)
{
    // The source values are copied out first, because each write replaces a pixel that later sums
    // still need.
    buffer.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        buffer[size_t(i)] = alpha[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += buffer[size_t(qBound(0, i, count - 1))];
    for (int i = 0; i < count; ++i) {
        alpha[i * stride] = uchar(sum / window);
        sum += buffer[size_t(qMin(i + radius + 1, count - 1))] - buffer[size_t(qMax(i - radius, 0))];
    }
}

// The painter is scaled so the card and offset stay in logical units while the image is in device
// pixels.
QImage layer(const QSize& pixels, const QRectF& card, double radius, double dy, double opacity, int blur, qreal dpr)
{
    QImage image(pixels, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        QPainterPath path;
        path.addRoundedRect(card.translated(0, dy), radius, radius);
        painter.fillPath(path, QColor(0, 0, 0, int(255 * opacity)));
    }
    // Three passes with this radius add up to about the layer's blur. For example, blur 28 at dpr
    // 2 gives 56 / 3 = 18 per pass.
    CardShadow::blurAlpha(image, qMax(1, int(blur * dpr / 3)));
    return image;
}
} // namespace

void CardShadow::blurAlpha(QImage& image, int radius)
{
    std::vector<int> buffer;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < image.height(); ++y)
            boxBlurLine(image.scanLine(y), image.width(), 1, radius, buffer);
        for (int x = 0; x < image.width(); ++x)
            boxBlurLine(image.bits() + x, image.height(), int(image.bytesPerLine()), radius, buffer);
    }
}

QImage CardShadow::render(const QSize& size, const QRectF& card, double cornerRadius, qreal dpr)
{
    // Each lookup opens a new card, most often of the size of the last one
    // (a many-sense word's card is always the tallest): its shadow, blurred
    // anew, would cost the first frame several milliseconds.
    struct Rendered
    {
        QSize size;
        QRectF card;
        double cornerRadius = 0;
        qreal dpr = 0;
        QImage image;
    };
    // Only the last set of inputs is kept; any change in size, card, corner or dpr draws the
    // shadow again.
    static Rendered last;
    if (!last.image.isNull() && last.size == size && last.card == card && last.cornerRadius == cornerRadius &&
        last.dpr == dpr)
        return last.image;
    const QSize pixels = size * dpr;
    const QImage wide = layer(pixels, card, cornerRadius, 10, 0.15, 28, dpr);
    const QImage tight = layer(pixels, card, cornerRadius, 2, 0.08, 6, dpr);
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* a = wide.constScanLine(y);
        const uchar* b = tight.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // Two black layers over each other: alphas combine, colour stays black.
            const int alpha = a[x] + b[x] - a[x] * b[x] / 255;
            out[x] = qRgba(0, 0, 0, alpha);
        }
    }
    result.setDevicePixelRatio(dpr);
    last = {size, card, cornerRadius, dpr, result};
    return result;
}

QImage CardShadow::render(const QSize& size, const QRectF& card, double cornerRadius, qreal dpr,
                          const std::vector<Layer>& layers)
{
    const QSize pixels = size * dpr;
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    for (const Layer& shadow : layers) {
        if (shadow.color.alpha() == 0)
            continue; // a clear shadow draws nothing
        const QImage alpha =
            layer(pixels, card, cornerRadius, shadow.offsetY, shadow.color.alphaF(), int(shadow.blurRadius), dpr);
        QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
        const int red = shadow.color.red(), green = shadow.color.green(), blue = shadow.color.blue();
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar* a = alpha.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                out[x] = qRgba(red * a[x] / 255, green * a[x] / 255, blue * a[x] / 255, a[x]);
        }
        // Later layers are drawn over earlier ones.
        painter.drawImage(0, 0, tinted);
    }
    painter.end();
    result.setDevicePixelRatio(dpr);
    return result;
}

int CardShadow::reach(const std::vector<Layer>& layers)
{
    double reach = 0;
    for (const Layer& shadow : layers)
        reach = std::max(reach, shadow.blurRadius + std::abs(shadow.offsetY));
    // For example, blur 28 with an offset of 10 gives 38, plus a 2-pixel margin. With no layers
    // the result is 2.
    return int(std::ceil(reach)) + 2;
}
