/*
 * Drags the window with the left button held on this area. The platform's own move is tried first;
 * where it is refused, each drag motion moves the window by hand until the button is released.
 */
#include "views/card/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) {}

void WindowDragArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QWidget* top = window();
    QWindow* handle = top ? top->windowHandle() : nullptr;
    if (!handle)
        return;
    if (handle->startSystemMove()) {
        m_movingByHand = false;
        return;
    }
    m_movingByHand = true;
    // The offset is taken from the frame's corner because move() places the frame. Pressed 100, 50
    // from that corner, the window keeps that point under the pointer.
    m_grabOffset = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event)
{
    if (m_movingByHand && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - m_grabOffset);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent*)
{
    m_movingByHand = false;
}
