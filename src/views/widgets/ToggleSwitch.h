#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// A checkable control drawn as a switch: a rounded track, filled with the
// tint while on, and a round knob that slides to the side of the state.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(const QColor& tint, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int animationMs = 120;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QColor m_tint;
    qreal m_position = 0; // 0 off, 1 on
    QVariantAnimation* m_animation;
};
