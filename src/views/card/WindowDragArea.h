#pragma once

#include <QPoint>
#include <QWidget>

// An area that moves its window when pressed and dragged. The window
// manager is asked to do the move; where it refuses, the window follows the
// pointer by hand.
class WindowDragArea : public QWidget
{
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_movingByHand = false;
    QPoint m_grabOffset;
};
