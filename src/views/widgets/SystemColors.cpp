#include "views/widgets/SystemColors.h"

#include "utilities/Contrast.h"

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

QColor SystemColors::readableText(const QColor& wanted, const QPalette& palette)
{
    // A little over the minimum: the painted colour is rounded to whole steps.
    return Contrast::readableOpacity(wanted, {palette.color(QPalette::Window), palette.color(QPalette::Base)},
                                     Contrast::textMinimum + 0.1);
}

QColor SystemColors::readableText(const QColor& wanted, const QWidget* widget)
{
    return readableText(wanted, paletteOf(widget));
}

void SystemColors::makePlaceholderReadable(QWidget* field)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, readableText(palette.color(QPalette::PlaceholderText), palette));
    field->setPalette(palette);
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
