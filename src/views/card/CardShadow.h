#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

// The card's two soft shadows (a wide one 10 px down, a tight one 2 px down),
// rendered once per size into an image with alpha.
class CardShadow
{
public:
    static QImage render(const QSize& size, const QRectF& card, double cornerRadius, qreal devicePixelRatio);
    // A box blur run three times: close enough to a Gaussian of the given radius.
    static void blurAlpha(QImage& image, int radius);
};
