#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The desktop's semantic colours the views share, derived from the palette so
// they follow a dark theme and the user's chosen accent too. Views that must
// not wear the brand look (the welcome flow) draw with these only.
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

// The same colours read from a widget's palette (the application's when null).
QColor primary(const QWidget* widget);   // label text
QColor secondary(const QWidget* widget); // dimmed label text
QColor accent(const QWidget* widget);    // the user's control accent (the selection colour)
QColor windowBackground(const QWidget* widget);
QColor controlBackground(const QWidget* widget); // cards and fields drawn on the window
QColor textBackground(const QWidget* widget);    // behind editable text
QColor green(const QWidget* widget);             // success marks

// Text dimmed by its opacity (secondary lines, placeholders), raised only as
// far as it must go to read at 4.5:1 on the palette's window and base.
QColor readableText(const QColor& wanted, const QPalette& palette);
QColor readableText(const QColor& wanted, const QWidget* widget);
// Gives a field's placeholder that readable strength.
void makePlaceholderReadable(QWidget* field);

// Multiplies the colour's own opacity.
QColor withOpacity(QColor color, qreal opacity);
// Linear mix, 0 gives from, 1 gives to.
QColor mix(const QColor& from, const QColor& to, qreal amount);
} // namespace SystemColors
