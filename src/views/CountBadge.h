#pragma once

#include <QWidget>

// A number in white on a brand-gradient circle that widens for long numbers.
class CountBadge : public QWidget
{
    Q_OBJECT

public:
    explicit CountBadge(QWidget* parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont numberFont() const;
    int m_count = 0;
};
