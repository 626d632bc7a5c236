#pragma once

#include "utilities/BrandColor.h"
#include "views/widgets/ColorSource.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QBoxLayout;
class QLabel;
class QWidget;

// The look the definition views share: fonts in device-independent pixels,
// the label colours and the small standard parts (dividers, footers).
class DefinitionStyle
{
public:
    enum class Face { standard, rounded, serif };

    static QFont font(double pixelSize, QFont::Weight weight = QFont::Normal, Face face = Face::standard,
                      bool italic = false);

    // While one lives, the colours below come from the palette of the
    // definition view the widget belongs to (see ColorSource).
    using ColorScope = ColorSource::Scope;
    static QPalette palette() { return ColorSource::palette(); }
    static void markAsColorSource(QWidget* view) { ColorSource::mark(view); }

    // The toolkit's primary and secondary label colours at an extra opacity.
    static QColor primary(double opacity = 1.0);
    static QColor secondary(double opacity = 1.0);
    static QColor green();
    static QColor orange();
    static QColor windowBackground();
    // A dimmed or tinted text colour raised only as far as it must go to read
    // at 4.5:1 on the card in this palette (more opacity first, then darker
    // or lighter).
    static QColor readable(const QColor& wanted);

    // A label that shows data as plain text, never as markup.
    static QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, bool wrap = false,
                              bool selectable = false, QWidget* parent = nullptr);
    static void setTextColor(QWidget* widget, const QColor& color);

    // A 1-pixel rule in secondary at the given opacity, with space above and below.
    static void addDivider(QBoxLayout* layout, double opacity, int above, int below);
    // The book icon and a source name, faint, at the foot of a section.
    static void addSourceFooter(QBoxLayout* layout, const QString& label);
};
