/*
 * Small factory functions for the journal tab's labels, dividers and centred symbol pages, all
 * drawing their grey from JournalCellDelegate's secondary colour.
 */
#include "views/journal/JournalPageParts.h"

#include "views/journal/JournalCellDelegate.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace JournalPageParts {

QColor secondary(const QWidget* widget, qreal opacity)
{
    return JournalCellDelegate::secondaryColor(widget->palette(), opacity);
}

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    // Dimmed text still reads: raised as far as the palette needs.
    palette.setColor(QPalette::WindowText, SystemColors::readableText(color, palette));
    label->setPalette(palette);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // Auto-fill paints the Window colour, so the one-pixel frame shows as a solid line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The colour comes from the parent's palette, so parent must not be null.
    palette.setColor(QPalette::Window, JournalCellDelegate::secondaryColor(parent->palette(), 0.3));
    line->setPalette(palette);
    return line;
}

QVBoxLayout* symbolColumn(QWidget* page, int spacing, SymbolName symbol, int symbolSize)
{
    auto* column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    // The stretch placed before the symbol centres the column once the caller adds the closing
    // stretch.
    column->addStretch(1);
    auto* label = new QLabel(page);
    Symbols::apply(label, symbol, symbolSize, secondary(page, 0.5));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    return column;
}

} // namespace JournalPageParts
