#pragma once

#include "views/welcome/WelcomeButtonStyles.h"

#include <QPushButton>

#include <functional>

// A footer button of the welcome flow, drawn entirely by its style.
class WelcomeButton : public QPushButton
{
    Q_OBJECT

public:
    using Style = std::function<WelcomeButtonAppearance(bool pressed, const QWidget* widget)>;

    WelcomeButton(const QString& text, Style style, QWidget* parent = nullptr);
    static Style primary(const QColor& accent);
    static Style secondary();

    WelcomeButtonAppearance appearance() const { return m_style(isDown(), this); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont styledFont() const;

    Style m_style;
};
