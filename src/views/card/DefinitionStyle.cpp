/*
 * Builds the fonts, colours and small widgets that the definition views share. Every colour starts
 * from palette(), which ColorSource resolves to the palette of the view currently in scope, so one
 * view's labels follow that view's palette and not the application's. readable() lifts a faint
 * colour only as far as needed against that palette's window background. plainLabel, addDivider
 * and addSourceFooter combine these fonts and colours into ready widgets that the callers put into
 * their own layouts.
 */
#include "views/card/DefinitionStyle.h"

#include "utilities/Contrast.h"

#include "views/card/WrappedTextLabel.h"
#include "views/widgets/Symbols.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>

QFont DefinitionStyle::font(double pixelSize, QFont::Weight weight, Face face, bool italic)
{
    // The serif face asks for a named family and adds a Serif style hint, so the font matcher
    // falls back to some serif if that family is missing; the standard and rounded faces both take
    // the application font here.
    QFont font = face == Face::serif ? QFont(QStringLiteral("DejaVu Serif")) : QApplication::font();
    if (face == Face::serif)
        font.setStyleHint(QFont::Serif);
    // Fractional sizes (13.5) need the point-size path; at 96 dpi a pixel is 0.75 pt.
    if (pixelSize == int(pixelSize))
        font.setPixelSize(int(pixelSize));
    else
        font.setPointSizeF(pixelSize * 0.75);
    // Weight and italic are set after the size, so they apply on either size path: font(13.5)
    // becomes 10.125 pt and font(13) becomes 13 px.
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

QColor DefinitionStyle::primary(double opacity)
{
    QColor c = palette().color(QPalette::WindowText);
    // The extra opacity multiplies the palette's own alpha, so a palette colour that is already
    // translucent stays proportionally dimmer: alpha 0.8 with opacity 0.5 gives 0.4.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QColor DefinitionStyle::secondary(double opacity)
{
    // The secondary label colour is the primary one at half strength.
    return primary(0.5 * opacity);
}

QColor DefinitionStyle::green()
{
    return QColor(0x34, 0xC7, 0x59);
}

QColor DefinitionStyle::orange()
{
    return QColor(0xFF, 0x95, 0x00);
}

QColor DefinitionStyle::windowBackground()
{
    return palette().color(QPalette::Window);
}

QColor DefinitionStyle::readable(const QColor& wanted)
{
    // Against the card's window alone: a host may hand the view a dark window
    // and keep a light base it never draws. A little over the minimum, as the
    // painted colour is rounded to whole steps.
    return Contrast::readableOpacity(wanted, {windowBackground()}, Contrast::textMinimum + 0.1);
}

void DefinitionStyle::setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // Both text roles are set, so the colour holds whichever of the two the widget draws its text
    // with.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QLabel* DefinitionStyle::plainLabel(const QString& text, const QFont& font, const QColor& color, bool wrap,
                                    bool selectable, QWidget* parent)
{
    QLabel* label = wrap ? new WrappedTextLabel(parent) : new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(wrap);
    // Only the mouse can select; the I-beam cursor shows that the text can be picked up.
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setCursor(Qt::IBeamCursor);
    }
    setTextColor(label, color);
    return label;
}

void DefinitionStyle::addDivider(QBoxLayout* layout, double opacity, int above, int below)
{
    layout->addSpacing(above);
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    // The rule is an empty widget that fills itself with the palette's Window role, so that role
    // carries the line's colour.
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, secondary(opacity));
    rule->setPalette(palette);
    rule->setObjectName(QStringLiteral("divider"));
    layout->addWidget(rule);
    layout->addSpacing(below);
}

void DefinitionStyle::addSourceFooter(QBoxLayout* layout, const QString& label)
{
    addDivider(layout, 0.1, 8, 6);
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    auto* icon = new QLabel;
    Symbols::apply(icon, "book.closed.fill"_sym, 9, secondary(0.45));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // Only the text is raised to a readable contrast; the icon keeps the faint secondary(0.45),
    // which becomes primary(0.225).
    QLabel* text = plainLabel(label, font(10, QFont::Medium), readable(secondary(0.45)));
    text->setObjectName(QStringLiteral("sourceLabel"));
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    layout->addLayout(row);
}
