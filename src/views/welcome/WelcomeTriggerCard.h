#pragma once

#include <QAbstractButton>

class QLabel;
class QVariantAnimation;

// One lookup gesture on the welcome flow's second step: a check circle, the
// gesture's title and its one-line description on a rounded card that is
// tinted with the accent colour while the gesture is the chosen one.
class WelcomeTriggerCard : public QAbstractButton
{
    Q_OBJECT

public:
    WelcomeTriggerCard(const QString& rawValue, const QString& title, const QString& description,
                       QWidget* parent = nullptr);

    QString rawValue() const { return m_rawValue; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }

    // The tint runs between its two looks in this time when the choice moves.
    static constexpr int animationMs = 180;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applySelection();

    QString m_rawValue;
    bool m_selected = false;
    qreal m_tint = 0; // 0 unselected look, 1 selected look
    QLabel* m_check;
    QLabel* m_title;
    QLabel* m_description;
    QVariantAnimation* m_animation;
};
