#pragma once

#include "views/widgets/SymbolName.h"
#include "utilities/AppGradients.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>
#include <variant>

// A colour or a brand gradient, the two ways the views fill and tint.
using FillStyle = std::variant<QColor, BrandGradient>;

// A flat button of a symbol and a label on a rounded fill, without a system
// bezel: the journal's toolbar and bottom-bar buttons. The pointer over it
// swaps the resting fill for the hover fill (and the foreground for white,
// where the design asks for it).
class BrandButton : public QAbstractButton
{
    Q_OBJECT

public:
    struct Look
    {
        SymbolName symbol{""};
        FillStyle foreground;
        FillStyle idleFill;
        FillStyle hoverFill;
        std::optional<QColor> hoverForeground;
        int symbolSize = 11;
        int labelPixelSize = 12;
        int horizontalInset = 10;
        int verticalInset = 5;
        qreal cornerRadius = 7;
    };

    explicit BrandButton(const QString& label, const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    Look m_look;
    bool m_hovered = false;
};

// Fills a path with a colour or a gradient spread over rect.
void fillWithStyle(class QPainter& painter, const class QPainterPath& path, const QRectF& rect, const FillStyle& style);
