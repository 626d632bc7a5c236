#pragma once

#include "views/widgets/SymbolName.h"

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// The pieces the journal tab's bars and pages are made of, so that they
// share one grey, one divider and one way of dimming text.
namespace JournalPageParts {

QColor secondary(const QWidget* widget, qreal opacity = 1.0);
QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent);
QFrame* divider(QWidget* parent);
// The start of a centred column: space above, then a faint symbol. The
// caller adds its texts and the closing stretch.
QVBoxLayout* symbolColumn(QWidget* page, int spacing, SymbolName symbol, int symbolSize);

} // namespace JournalPageParts
