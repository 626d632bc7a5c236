#pragma once

#include <QColor>
#include <QPalette>

// The desktop's semantic colours the views share, derived from the palette so
// they follow a dark theme too.
namespace SystemColors {
// Secondary text and symbols: the text colour at half strength.
inline QColor secondaryLabel(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.5f);
    return color;
}
// The primary foreground at a given opacity, for faint fills and strokes.
inline QColor primary(const QPalette& palette, double opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(float(opacity));
    return color;
}
} // namespace SystemColors
