#include "views/widgets/SystemColors.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {
QPalette paletteOf(const QWidget* widget)
{
    return widget ? widget->palette() : QApplication::palette();
}

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}
} // namespace

QColor SystemColors::primary(const QWidget* widget)
{
    return paletteOf(widget).color(QPalette::WindowText);
}

QColor SystemColors::secondary(const QWidget* widget)
{
    return secondaryLabel(paletteOf(widget));
}

QColor SystemColors::accent(const QWidget* widget)
{
    return paletteOf(widget).color(QPalette::Highlight);
}

QColor SystemColors::windowBackground(const QWidget* widget)
{
    return paletteOf(widget).color(QPalette::Window);
}

QColor SystemColors::controlBackground(const QWidget* widget)
{
    return paletteOf(widget).color(QPalette::Base);
}

QColor SystemColors::textBackground(const QWidget* widget)
{
    return paletteOf(widget).color(QPalette::Base);
}

QColor SystemColors::green(const QWidget* widget)
{
    return isDark(paletteOf(widget)) ? QColor(48, 209, 88) : QColor(40, 167, 69);
}

QColor SystemColors::withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor SystemColors::mix(const QColor& from, const QColor& to, qreal amount)
{
    const auto lerp = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}
