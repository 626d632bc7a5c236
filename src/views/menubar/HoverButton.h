#pragma once

#include "views/widgets/SymbolName.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;

// A clickable row of the menu-bar window: while the pointer is over it, a
// rounded band in the brand gradient fades in behind the content and the
// content turns white. Content added through the addForeground* calls follows
// that colour; anything else added to content() keeps its own.
class HoverButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HoverButton(std::function<void()> action, QWidget* parent = nullptr);

    QHBoxLayout* content() const { return m_content; }
    QLabel* addForegroundSymbol(SymbolName name, int size, int frameWidth);
    QLabel* addForegroundText(const QString& text, int pixelSize);
    // A part of the content that sets its own colour; it never takes the hover colour.
    void addOwnColoured(QWidget* widget);

    bool isHovered() const { return m_isHovered; }
    // 0 at rest, 1 fully hovered; runs between the two in 0.12 s.
    qreal hoverProgress() const { return m_progress; }
    QColor foregroundColor() const;
    // The band's rectangle: the whole row less 4 px at the left and right ends.
    QRectF bandRect() const;

    static constexpr int animationMs = 120;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void applyForeground();

    struct ForegroundSymbol
    {
        QLabel* label;
        SymbolName name;
        int size;
    };

    QHBoxLayout* m_content;
    QList<ForegroundSymbol> m_symbols;
    QList<QLabel*> m_texts;
    QVariantAnimation* m_animation;
    bool m_isHovered = false;
    qreal m_progress = 0;
};
