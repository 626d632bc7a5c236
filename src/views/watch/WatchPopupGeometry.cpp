#include "views/watch/WatchPopupGeometry.h"

#include <QRectF>

#include <algorithm>

namespace {
double limit(double value, double low, double high)
{
    return std::min(high, std::max(low, value));
}

QRectF around(QPointF centre, QSizeF size)
{
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

bool insideMargin(const QRectF& rect, QSizeF layer)
{
    using WatchPopupGeometry::margin;
    return rect.left() >= margin && rect.right() <= layer.width() - margin && rect.top() >= margin &&
           rect.bottom() <= layer.height() - margin;
}
} // namespace

QSizeF WatchPopupGeometry::autoCardSize(double layerWidth)
{
    const double width = std::min(std::max(0.235 * layerWidth, 280.0), 420.0);
    return QSizeF(width, 0.5625 * width);
}

QPointF WatchPopupGeometry::clampCentre(QPointF centre, QSizeF item, QSizeF layer)
{
    const double hw = item.width() / 2;
    const double hh = item.height() / 2;
    return QPointF(limit(centre.x(), margin + hw, layer.width() - margin - hw),
                   limit(centre.y(), margin + hh, layer.height() - margin - hh));
}

QPointF WatchPopupGeometry::defaultAutoCardCentre(QSizeF layer, QSizeF card)
{
    return clampCentre(
        QPointF(layer.width() - 16 - card.width() / 2, layer.height() - 80 - card.height() / 2), card, layer);
}

QPointF WatchPopupGeometry::resolvedAutoCardBaseCentre(QSizeF layer, QSizeF card, double storedX,
                                                       double storedY)
{
    if (storedX >= 0 && storedY >= 0 && layer.width() > 0 && layer.height() > 0)
        return clampCentre(QPointF(storedX * layer.width(), storedY * layer.height()), card, layer);
    return defaultAutoCardCentre(layer, card);
}

QPointF WatchPopupGeometry::autoCardDragOffset(QPointF base, QPointF translation, QSizeF card, QSizeF layer)
{
    return clampCentre(base + translation, card, layer) - base;
}

std::optional<QPointF> WatchPopupGeometry::storedFractionsAfterDrag(QPointF base, QPointF offset, QSizeF card,
                                                                    QSizeF layer)
{
    if (layer.width() <= 1 || layer.height() <= 1)
        return std::nullopt;
    const QPointF centre = clampCentre(base + offset, card, layer);
    return QPointF(centre.x() / layer.width(), centre.y() / layer.height());
}

double WatchPopupGeometry::panelHeight(double reportedHeight)
{
    return reportedHeight > measuredHeightThreshold ? reportedHeight
                                                    : std::min(panelMaxHeight, unmeasuredPanelHeight);
}

QPointF WatchPopupGeometry::panelBesideCard(QPointF cardCentre, QSizeF card, QSizeF layer, double panelHeight)
{
    const QSizeF panel(panelWidth, panelHeight);
    const QRectF cardRect = around(cardCentre, card);
    const QRectF keepClear = cardRect.adjusted(-gap, -gap, gap, gap);
    const double hw = panelWidth / 2;
    const double hh = panelHeight / 2;
    const QPointF above(cardCentre.x(), cardRect.top() - gap - hh);
    const QPointF candidates[] = {
        {cardRect.right() + gap + hw, cardCentre.y()},
        {cardRect.left() - gap - hw, cardCentre.y()},
        above,
        {cardCentre.x(), cardRect.bottom() + gap + hh},
    };
    for (const QPointF& centre : candidates) {
        const QRectF rect = around(centre, panel);
        // Touching the kept-clear frame is allowed; rounding must not turn a touch into an overlap.
        if (insideMargin(rect, layer) && !rect.adjusted(1e-6, 1e-6, -1e-6, -1e-6).intersects(keepClear))
            return centre;
    }
    return clampCentre(above, panel, layer);
}

QPointF WatchPopupGeometry::panelFromWord(QPointF anchor, QSizeF layer, double panelHeight)
{
    const QSizeF panel(panelWidth, panelHeight);
    const QPointF word(anchor.x() * layer.width(), anchor.y() * layer.height());
    const double hw = panelWidth / 2;
    const double hh = panelHeight / 2;
    const QPointF right(word.x() + gap + hw, word.y());
    const QPointF candidates[] = {
        right,
        {word.x() - gap - hw, word.y()},
        {word.x(), word.y() + gap + hh},
        {word.x(), word.y() - gap - hh},
    };
    for (const QPointF& centre : candidates) {
        if (insideMargin(around(centre, panel), layer))
            return centre;
    }
    return clampCentre(right, panel, layer);
}

QPointF WatchPopupGeometry::panelDragOffset(QPointF place, QPointF dragBase, QPointF translation,
                                            QSizeF layer, double panelHeight)
{
    return clampCentre(place + dragBase + translation, QSizeF(panelWidth, panelHeight), layer) - place;
}
