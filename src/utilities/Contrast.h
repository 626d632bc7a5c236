#pragma once

#include <QColor>
#include <QList>

// Contrast between text and what it is drawn on, as WCAG 2 measures it
// (relative luminance of sRGB colours, ratios from 1:1 to 21:1), and the
// nearest readable colour to a wanted one.
namespace Contrast {

// The contrast ordinary text needs (WCAG AA).
inline constexpr double textMinimum = 4.5;

// 0 for black to 1 for white; the colour's opacity is ignored.
double relativeLuminance(const QColor& color);
// (lighter + 0.05) / (darker + 0.05), the same both ways round.
double ratio(const QColor& a, const QColor& b);
// The colour seen where over, with its opacity, is painted on an opaque under.
QColor composite(const QColor& over, const QColor& under);

// The wanted colour when it reaches minimum against every background;
// otherwise the least mix of it towards black or white (whichever gets
// there, the one with more contrast first) that does. Opaque.
QColor readable(const QColor& wanted, const QList<QColor>& backgrounds, double minimum = textMinimum);

// For text dimmed by its opacity (secondary lines, placeholders): the wanted
// colour at the least opacity, no less than its own, at which it reaches
// minimum painted on every background; readable() where even full opacity
// does not.
QColor readableOpacity(const QColor& wanted, const QList<QColor>& backgrounds, double minimum = textMinimum);

} // namespace Contrast
