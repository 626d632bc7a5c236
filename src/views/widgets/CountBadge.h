#pragma once

#include <QWidget>

// The saved-words count (the menu-bar window, Explore, the journal): white
// bold digits (the palette's bright text) on a circle in the brand gradient,
// darkened where white would not read on it, at least 22 px square. A
// number too long for the circle makes it a capsule as wide as the digits
// need, so they never spill over its edge. A reader hears it through the
// CountLine it sits in, with the words after it.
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
