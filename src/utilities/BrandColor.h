#pragma once

#include <QColor>

// An sRGB colour whose components stay exact doubles (QColor keeps 16-bit
// channels, so 122/255 would come back rounded).
struct BrandColor
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    static constexpr BrandColor fromRgb8(int r, int g, int b)
    {
        return BrandColor{r / 255.0, g / 255.0, b / 255.0, 1.0};
    }
    constexpr BrandColor withOpacity(double o) const { return BrandColor{red, green, blue, o}; }
    QColor toQColor() const { return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity)); }
    bool operator==(const BrandColor&) const = default;
};
