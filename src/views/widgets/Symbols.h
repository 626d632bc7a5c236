#pragma once

#include "views/widgets/SymbolName.h"
#include "utilities/AppGradients.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QLabel;

// Our own drawings of the named symbols the views use, tinted on demand.
// The widget that shows a symbol carries its name in the "symbolName"
// property, so tests can tell which symbol is on screen.
class Symbols
{
public:
    static bool exists(const QString& name);
    static QString resourcePath(const QString& name);

    // A square image of the symbol at the given logical size, in one colour or a gradient.
    static QPixmap pixmap(SymbolName name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
    static QPixmap pixmap(SymbolName name, int size, const BrandGradient& gradient, qreal devicePixelRatio = 1.0);
    static QIcon icon(SymbolName name, int size, const QColor& color);

    static void apply(QAbstractButton* button, SymbolName name, int size, const QColor& color);
    static void apply(QLabel* label, SymbolName name, int size, const QColor& color);
    static void apply(QLabel* label, SymbolName name, int size, const BrandGradient& gradient);

    static constexpr const char* propertyName = "symbolName";
};
