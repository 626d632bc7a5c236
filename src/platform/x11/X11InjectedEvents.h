#pragma once

#include <QMutex>

#include <deque>

// The key events we inject ourselves (the simulated copy and the modifiers it
// lifts around its chord) come back through the event recording like any
// other. They are noted here before they are sent, and the recording drops
// each one it recognises, so our own chord is never mistaken for a gesture.
class X11InjectedEvents
{
public:
    // One for the process: the X server's event recording sees every
    // connection's injected keys, so whichever copy sent them, whichever
    // monitor records them must find them here.
    static X11InjectedEvents& shared();

    void expect(int keycode, bool press);
    // True (and forgets it) when the event is one we injected.
    bool consume(int keycode, bool press);

private:
    struct Entry
    {
        int keycode;
        bool press;
        qint64 expiresMs;
    };
    QMutex m_mutex;
    std::deque<Entry> m_pending;
};
