/*
 * Builds the flat, icon-only tool buttons that Explore's parts share. The button has no parent
 * until the caller adds it to a layout.
 */
#include "views/explore/ExploreParts.h"

#include "views/widgets/Symbols.h"

#include <QToolButton>

namespace ExploreParts {

QToolButton* symbolButton(SymbolName symbol, int size, const QColor& color)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    Symbols::apply(button, symbol, size, color);
    return button;
}

} // namespace ExploreParts
