/*
 * Builds the Back, Forward and Reload tool buttons in a left-packed row on the palette's Base
 * colour. setState restyles all three on each call and always leaves Reload enabled.
 */
#include "views/watch/WatchNavigationBar.h"

#include "views/card/DefinitionStyle.h"
#include "views/widgets/FocusRing.h"
#include "views/widgets/Symbols.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
QToolButton* navButton(SymbolName symbol, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(32, 28);
    // Keyboard stops, in their row's order, as the row's only way to Reload
    // from the keyboard; one that cannot act is passed over.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(FocusRing::bareToolButtonStyleSheet(button->palette(), 6));
    // Starting symbol; setState redraws it in the enabled or dimmed colour.
    Symbols::apply(button, symbol, 13, DefinitionStyle::primary());
    return button;
}

void styleNavButton(QToolButton* button, SymbolName symbol, bool enabled, const QString& help)
{
    // A disabled widget takes no focus, which is how a button that cannot act drops out of the tab
    // order.
    button->setEnabled(enabled);
    button->setToolTip(help);
    button->setAccessibleName(help);
    // A dimmed button uses the secondary colour at 45%.
    Symbols::apply(button, symbol, 13,
                   enabled ? DefinitionStyle::primary() : DefinitionStyle::secondary(0.45));
    // The hand only while the button can act; setCursor, never the override stack.
    if (enabled)
        button->setCursor(Qt::PointingHandCursor);
    else
        button->unsetCursor();
}
} // namespace

WatchNavigationBar::WatchNavigationBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("watchNavigationBar"));
    // The row fills with the palette's Base colour rather than Window.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    setPalette(palette);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(2);
    m_back = navButton("chevron.backward"_sym, QStringLiteral("watchBack"));
    m_forward = navButton("chevron.forward"_sym, QStringLiteral("watchForward"));
    m_reload = navButton("arrow.clockwise"_sym, QStringLiteral("watchReload"));
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addWidget(m_reload);
    // The stretch keeps the three buttons packed at the left.
    row->addStretch(1);
}

void WatchNavigationBar::setState(bool backEnabled, const QString& backHelp, bool forwardEnabled,
                                  const QString& forwardHelp)
{
    styleNavButton(m_back, "chevron.backward"_sym, backEnabled, backHelp);
    styleNavButton(m_forward, "chevron.forward"_sym, forwardEnabled, forwardHelp);
    // Reload is always enabled, with fixed help text.
    styleNavButton(m_reload, "arrow.clockwise"_sym, true, QStringLiteral("Reload"));
}
