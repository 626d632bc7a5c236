#pragma once

#include "utilities/BrandColor.h"

#include <QLinearGradient>
#include <QPointF>
#include <QRectF>

#include <vector>

// A linear gradient between unit points of the filled area (origin top-left,
// y down), stops evenly spaced in the order given.
struct BrandGradient
{
    struct Stop
    {
        BrandColor color;
        double position = 0;
    };
    std::vector<Stop> stops;
    QPointF start;
    QPointF end;

    QLinearGradient toQGradient(const QRectF& area) const;
    // The colour at a unit position along the gradient (0 start, 1 end).
    QColor colorAt(double position) const;
};

class AppGradients
{
public:
    static const BrandGradient& brand();           // bottom-left to top-right
    static const BrandGradient& brandHorizontal(); // left to right
    static const BrandGradient& brandVertical();   // top to bottom
    static const BrandGradient& brandSoft();       // faint, selected tabs
    static const BrandGradient& brandWash();       // fainter, resting fills
};
