#pragma once

#include <QWidget>

// The menu-bar window's saved-words count: white bold digits on a circle in
// the brand gradient. The frame is at least 22 px square and widens for long
// numbers; the circle stays inscribed in it.
class CountBadge : public QWidget
{
    Q_OBJECT

public:
    explicit CountBadge(QWidget* parent = nullptr);

    void setCount(qlonglong count);
    // The journal's toolbar draws it a little larger than the menu bar does.
    void setMinimumSide(int side);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_minimumSide = 22;
};
