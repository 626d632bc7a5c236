#pragma once

#include <QColor>

class QWidget;

// The desktop's own colours for views that must not wear the brand look (the
// welcome flow) and for the plain label colours every view shares. They come
// from the widget's palette, so a dark theme or a chosen accent carries over.
class SystemColors
{
public:
    static QColor primary(const QWidget* widget);   // label text
    static QColor secondary(const QWidget* widget); // dimmed label text
    static QColor accent(const QWidget* widget);    // the user's selection / control accent
    static QColor windowBackground(const QWidget* widget);
    static QColor controlBackground(const QWidget* widget); // cards and fields drawn on the window
    static QColor textBackground(const QWidget* widget);    // behind editable text
    static QColor green(const QWidget* widget);             // success marks
    static QColor withOpacity(QColor color, qreal opacity); // multiplies the colour's own opacity
    // Linear mix, 0 gives from, 1 gives to.
    static QColor mix(const QColor& from, const QColor& to, qreal amount);
};
