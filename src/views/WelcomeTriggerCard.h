#pragma once

#include <QAbstractButton>

class QLabel;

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
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applySelection();

    QString m_rawValue;
    bool m_selected = false;
    QLabel* m_check;
    QLabel* m_title;
    QLabel* m_description;
};
