/*
 * Defines the brand palette and the gradients built from it. Five base colours feed the named
 * accents and, through evenlySpaced, every gradient. Each accessor builds its value once in a
 * function-local static and returns a reference that stays valid for the process. BrandGradient
 * maps its unit points onto a rectangle for painting and interpolates colours itself in doubles.
 */
#include "utilities/AppColors.h"
#include "utilities/AppGradients.h"

#include <algorithm>

namespace {
// The five base colours; everything else reaches them by name.
namespace Palette {
// fromRgb8 divides by 255, so orange is (1, 122/255, 0) at full opacity.
constexpr BrandColor orange = BrandColor::fromRgb8(255, 122, 0);
constexpr BrandColor coral = BrandColor::fromRgb8(221, 42, 123);
constexpr BrandColor magenta = BrandColor::fromRgb8(225, 48, 108);
constexpr BrandColor fuchsia = BrandColor::fromRgb8(193, 53, 132);
constexpr BrandColor purple = BrandColor::fromRgb8(131, 58, 180);
} // namespace Palette

BrandGradient evenlySpaced(std::initializer_list<BrandColor> colors, QPointF start, QPointF end)
{
    BrandGradient g;
    g.start = start;
    g.end = end;
    // Positions are i/(n-1): five colours sit at 0, 0.25, 0.5, 0.75 and 1, three at 0, 0.5 and 1,
    // and a single colour at 0.
    const double steps = double(colors.size() - 1);
    int i = 0;
    for (const BrandColor& c : colors) {
        g.stops.push_back({c, steps > 0 ? i / steps : 0.0});
        ++i;
    }
    return g;
}

BrandGradient fiveColors(QPointF start, QPointF end)
{
    using namespace Palette;
    return evenlySpaced({orange, coral, magenta, fuchsia, purple}, start, end);
}

// Unit points with the origin at the top-left and y pointing down, so bottomLeading (0,1) to
// topTrailing (1,0) runs diagonally upward.
const QPointF topLeading(0, 0), top(0.5, 0), topTrailing(1, 0), leading(0, 0.5), trailing(1, 0.5),
    bottomLeading(0, 1), bottom(0.5, 1);
} // namespace

const BrandColor& AppColors::accent()
{
    static const BrandColor c = Palette::magenta;
    return c;
}

const BrandColor& AppColors::vibrant()
{
    static const BrandColor c = Palette::fuchsia;
    return c;
}

const BrandColor& AppColors::accentPurple()
{
    static const BrandColor c = Palette::purple;
    return c;
}

const BrandColor& AppColors::accentWarm()
{
    static const BrandColor c = Palette::orange;
    return c;
}

const BrandGradient& AppGradients::brand()
{
    static const BrandGradient g = fiveColors(bottomLeading, topTrailing);
    return g;
}

const BrandGradient& AppGradients::brandHorizontal()
{
    static const BrandGradient g = fiveColors(leading, trailing);
    return g;
}

const BrandGradient& AppGradients::brandVertical()
{
    static const BrandGradient g = fiveColors(top, bottom);
    return g;
}

const BrandGradient& AppGradients::brandSoft()
{
    using namespace Palette;
    static const BrandGradient g = evenlySpaced(
        {orange.withOpacity(0.16), magenta.withOpacity(0.12), purple.withOpacity(0.12)}, bottomLeading, topTrailing);
    return g;
}

const BrandGradient& AppGradients::brandWash()
{
    using namespace Palette;
    static const BrandGradient g = evenlySpaced(
        {orange.withOpacity(0.10), magenta.withOpacity(0.08), purple.withOpacity(0.08)}, leading, trailing);
    return g;
}

QLinearGradient BrandGradient::toQGradient(const QRectF& area) const
{
    // Example: an area at (10, 20) sized 100×50 maps bottomLeading (0,1) to (10, 70) and
    // topTrailing (1,0) to (110, 20).
    auto map = [&area](QPointF unit) {
        return QPointF(area.left() + unit.x() * area.width(), area.top() + unit.y() * area.height());
    };
    QLinearGradient gradient(map(start), map(end));
    for (const Stop& s : stops) {
        gradient.setColorAt(s.position, s.color.toQColor());
    }
    return gradient;
}

QColor BrandGradient::colorAt(double position) const
{
    if (stops.empty()) {
        return {};
    }
    // Out-of-range positions clamp to the ends; the first stop at or beyond the position closes
    // the segment that is mixed.
    position = std::clamp(position, 0.0, 1.0);
    for (size_t i = 1; i < stops.size(); ++i) {
        if (position <= stops[i].position) {
            const Stop& a = stops[i - 1];
            const Stop& b = stops[i];
            // Example: brand() at 0.125 lies halfway between orange (0) and coral (0.25), so t =
            // 0.5 and red = (1 + 221/255)/2 ≈ 0.93; opacity is mixed the same way.
            const double t = (position - a.position) / (b.position - a.position);
            auto mix = [t](double x, double y) { return x + (y - x) * t; };
            return QColor::fromRgbF(float(mix(a.color.red, b.color.red)), float(mix(a.color.green, b.color.green)),
                                    float(mix(a.color.blue, b.color.blue)),
                                    float(mix(a.color.opacity, b.color.opacity)));
        }
    }
    // Reached with a single stop, or when the position lies past the last stop.
    return stops.back().color.toQColor();
}
