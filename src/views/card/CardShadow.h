#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <vector>

// The card's two soft shadows (a wide one 10 px down, a tight one 2 px down),
// rendered once per size into an image with alpha.
class CardShadow
{
public:
    static QImage render(const QSize& size, const QRectF& card, double cornerRadius, qreal devicePixelRatio);

    // One shadow of a rounded shape: its colour (opacity included), blur and downward offset.
    struct Layer
    {
        QColor color;
        double blurRadius = 0;
        double offsetY = 0;
    };
    // The layers in order, each drawn over the ones before it.
    static QImage render(const QSize& size, const QRectF& card, double cornerRadius, qreal devicePixelRatio,
                         const std::vector<Layer>& layers);
    // How far the layers reach beyond the shape.
    static int reach(const std::vector<Layer>& layers);
    // A box blur run three times: close enough to a Gaussian of the given radius.
    static void blurAlpha(QImage& image, int radius);
};
