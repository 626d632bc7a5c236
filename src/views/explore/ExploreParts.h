#pragma once

#include "views/widgets/SymbolName.h"

#include <QColor>

class QToolButton;

// What Explore's header, sections and recent chips share.
namespace ExploreParts {

// A bare symbol as a tool button: no border, padding or fill.
QToolButton* symbolButton(SymbolName symbol, int size, const QColor& color);

} // namespace ExploreParts
