#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QRect>

class QSocketNotifier;
// As Xlib declares it; Xlib itself after Qt, its macros break Qt headers.
typedef struct _XDisplay Display;

// Every place and size the top-level windows had on the screen, as the X
// server reported them (each ConfigureNotify and MapNotify of the root's
// children: the window manager's frames, or the windows themselves where
// nothing frames them), read on a connection of its own while the event loop
// runs. What counts is what was on screen, however briefly: not a sample taken
// now and then, which a short-lived frame would slip through.
class FrameLog
{
public:
    FrameLog();
    ~FrameLog();

    bool isOpen() const { return m_display != nullptr; }
    // Reads what the server has sent so far.
    void drain();
    // Every rectangle (border included) a window of that WM_CLASS (its class
    // or its name) had while mapped, in the order it had them, whichever
    // window it was. Windows no manager frames on purpose (override-redirect:
    // a tool tip, which comes and goes with the pointer) are left out.
    QList<QRect> shownFrames(const QByteArray& windowClass);
    // The WM_CLASS class of a window, or its name when it has no class.
    QByteArray classOf(unsigned long window);

private:
    struct TopLevel
    {
        QRect rect;
        bool mapped = false;
        QByteArray windowClass;
        bool overrideRedirect = false;
        // With the place each took in the order of everything noted.
        QList<QPair<quint64, QRect>> shown;
    };
    void note(TopLevel& topLevel);

    Display* m_display = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    // Keyed by the root's child: a frame, or an unframed window.
    QHash<unsigned long, TopLevel> m_topLevels;
    // What ended, kept for the question that comes after.
    QList<TopLevel> m_gone;
    quint64 m_noted = 0;
};
