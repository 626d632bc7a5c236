#pragma once

#include "views/widgets/SymbolName.h"

#include <QAbstractButton>

// One pill of the main window's tab bar: a small symbol and a title, on the
// soft brand gradient while selected, bare otherwise.
class TabBarButton : public QAbstractButton
{
    Q_OBJECT

public:
    TabBarButton(SymbolName symbol, const QString& title, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Long titles (word tabs) stay on one line, elided past this width.
    void setMaximumTitleWidth(int width);
    QString title() const { return text(); }
    // The width of the title as drawn (elided past the maximum).
    int titleWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString displayedTitle() const;

    SymbolName m_symbol;
    bool m_selected = false;
    int m_maximumTitleWidth = 0;
};
