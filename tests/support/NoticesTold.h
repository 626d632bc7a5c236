#pragma once

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

// The words each notice for a screen reader (ReaderNotice) said as it
// showed, in order, from the moment this is made: what a reader listening
// would have heard of them, for the tests that run without the bus.
class NoticesTold : public QObject
{
public:
    NoticesTold() { qApp->installEventFilter(this); }
    QStringList words;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("ReaderNotice")) {
            words << static_cast<QWidget*>(watched)->accessibleName();
        }
        return false;
    }
};
