#include "views/widgets/ReaderNotice.h"

#include <QHideEvent>

ReaderNotice::ReaderNotice(QWidget* parent) : QWidget(parent)
{
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void ReaderNotice::say(const QString& text)
{
    // Out of sight first: coming into sight is what a reader speaks.
    hide();
    setAccessibleName(text);
    show();
}

void ReaderNotice::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden with its window, it would come back with it and be heard again:
    // it stays hidden until it has something new to say.
    if (!event->spontaneous() && !isHidden()) {
        hide();
    }
}
