/*
 * Computes WCAG contrast from sRGB luminance and searches for readable text colours. readable
 * takes the wanted colour at full opacity. When its weakest ratio against the backgrounds falls
 * short, it halves its way to the least mix towards black or white that reaches the minimum.
 * readableOpacity instead halves the alpha between the wanted one and 1, judging each try as
 * painted over each background. It falls back to readable when even full opacity falls short.
 */
#include "utilities/Contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {
double linear(double channel)
{
    // Channels at or below 0.04045 use the straight segment; a channel of 0.5 gives (0.555 /
    // 1.055)^2.4, about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor mix(const QColor& from, const QColor& to, double amount)
{
    // An amount of 0 gives from and 1 gives to; the result is opaque.
    const auto blend = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(blend(from.redF(), to.redF())), float(blend(from.greenF(), to.greenF())),
                            float(blend(from.blueF(), to.blueF())));
}

double worst(const QColor& color, const QList<QColor>& backgrounds)
{
    // 21 is the highest ratio there is, so an empty list yields 21.
    double lowest = 21;
    for (const QColor& background : backgrounds) {
        lowest = std::min(lowest, ratio(color, background));
    }
    return lowest;
}
} // namespace

double relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ratio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composite(const QColor& over, const QColor& under)
{
    const QColor top = over.toRgb();
    const QColor bottom = under.toRgb();
    const double alpha = top.alphaF();
    const auto blend = [alpha](double a, double b) { return a * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(float(blend(top.redF(), bottom.redF())), float(blend(top.greenF(), bottom.greenF())),
                            float(blend(top.blueF(), bottom.blueF())));
}

QColor readable(const QColor& wanted, const QList<QColor>& backgrounds, double minimum)
{
    QColor opaque = wanted.toRgb();
    opaque.setAlphaF(1);
    if (backgrounds.isEmpty() || worst(opaque, backgrounds) >= minimum) {
        return opaque;
    }
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    QList<QColor> ends{black, white};
    // The end with more contrast against the weakest background is tried first.
    if (worst(white, backgrounds) > worst(black, backgrounds)) {
        std::swap(ends[0], ends[1]);
    }
    for (const QColor& end : std::as_const(ends)) {
        if (worst(end, backgrounds) < minimum) {
            continue;
        }
        // The ratio grows with the mix towards a end that reaches it: the
        // least mix that does is found by halving.
        double low = 0;
        double high = 1;
        // Each step halves the interval, and high only ever moves to a mix that reaches the
        // minimum, so the colour returned reaches it too.
        for (int step = 0; step < 30; ++step) {
            const double middle = (low + high) / 2;
            (worst(mix(opaque, end, middle), backgrounds) >= minimum ? high : low) = middle;
        }
        return mix(opaque, end, high);
    }
    // ends.first() holds whichever end has the larger weakest ratio after the swap.
    return ends.first(); // nothing reaches it: the most there is
}

QColor readableOpacity(const QColor& wanted, const QList<QColor>& backgrounds, double minimum)
{
    const auto weakest = [&backgrounds](const QColor& color) {
        // 21 is the ceiling, so a list without backgrounds could not lower it.
        double lowest = 21;
        for (const QColor& background : backgrounds) {
            lowest = std::min(lowest, ratio(composite(color, background), background));
        }
        return lowest;
    };
    QColor color = wanted.toRgb();
    if (backgrounds.isEmpty() || weakest(color) >= minimum) {
        return color;
    }
    QColor opaque = color;
    opaque.setAlphaF(1);
    // Not even full opacity reaches the minimum, so the colour itself must change.
    if (weakest(opaque) < minimum) {
        return readable(opaque, backgrounds, minimum);
    }
    // Against one background the ratio grows with the opacity; against
    // several, the weakest of them does too: halving finds the least.
    double low = color.alphaF();
    double high = 1;
    for (int step = 0; step < 30; ++step) {
        const double middle = (low + high) / 2;
        color.setAlphaF(float(middle));
        (weakest(color) >= minimum ? high : low) = middle;
    }
    color.setAlphaF(float(high));
    return color;
}

} // namespace Contrast
