#pragma once

#include <QImage>
#include <QPalette>
#include <QStringList>

class QWidget;

// The contrast of every text showing in a window, measured on its picture:
// each pixel a label, a gradient label or a field's text (its placeholder
// when empty) covers is compared with the very pixel under it, from a second
// picture where that one text is not drawn, so a text on a gradient, a pill
// or a translucent fill is read against what is really behind each letter.
// A text's colour is its strongest pixel (one its letters cover whole; the
// smoothed edges are blends), a gradient's in each third of its width. The
// pictures are drawn at three times the size, so even a thin slanted letter
// covers some pixels whole.
namespace TextContrast {

// One line per text with a pixel under minimum against what lies under it
// (or that draws no pixel at all), empty when every text reads.
QStringList faults(QWidget* root, double minimum = 4.5);

// The lowest contrast of the text's pixels against the pixels under them,
// 0 when it draws none. widget lies under root and shows a text.
double lowest(QWidget* root, QWidget* widget);

inline constexpr int pictureScale = 3;
// The widget drawn at pictureScale times its size, on its window colour.
QImage picture(QWidget* widget);

// The palettes views are read in: a light one as the desktop gives by default
// and a dark one as dark themes set it (dark window and rows, light text).
QPalette palette(bool dark);

} // namespace TextContrast
