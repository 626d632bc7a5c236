#pragma once

#include <QAbstractButton>

class QLabel;
class QVariantAnimation;

// One lookup gesture in the General pane: a check circle, the gesture's
// title and its one-line description, on a faint accent fill while it is the
// chosen gesture. A click emits clicked() even on the chosen row, so the
// choice can be made again.
class GestureRow : public QAbstractButton
{
    Q_OBJECT

public:
    GestureRow(const QString& rawValue, const QString& title, const QString& description,
               QWidget* parent = nullptr);

    QString rawValue() const { return m_rawValue; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int animationMs = 150;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applySelection();

    QString m_rawValue;
    bool m_selected = false;
    qreal m_tint = 0;
    QLabel* m_check;
    QLabel* m_title;
    QLabel* m_description;
    QVariantAnimation* m_animation;
};
