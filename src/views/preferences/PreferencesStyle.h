#pragma once

#include "views/widgets/SymbolName.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QWidget;

// The building blocks every preferences pane is made of, so the five panes
// share one look: headings, secondary texts, status marks, buttons.
namespace PreferencesStyle {
QFont font(const QWidget* reference, int pixelSize, QFont::Weight weight = QFont::Normal);

// The header that opens a pane: its symbol and its title, both filled with
// the brand gradient.
QWidget* paneTitle(const QString& title, SymbolName icon, QWidget* parent = nullptr);
// A section heading ("Accessibility Permission", "Provider", ...).
QLabel* heading(const QString& text, QWidget* parent = nullptr);
// Plain, wrapped text in the secondary colour.
QLabel* secondaryText(const QString& text, int pixelSize, QWidget* parent = nullptr);
// A symbol and a text, both in one colour ("Permission granted"): a stop of
// the keyboard a reader hears as the text.
QWidget* statusLabel(SymbolName symbol, const QString& text, const QColor& color, int pixelSize,
                     QWidget* parent = nullptr);
// The desktop's bordered push button, tinted when a tint is given.
QPushButton* borderedButton(const QString& text, std::optional<QColor> tint, int pixelSize = 13,
                            QWidget* parent = nullptr);

QColor orange(const QWidget* widget);
QColor red(const QWidget* widget);
} // namespace PreferencesStyle
