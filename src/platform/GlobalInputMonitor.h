#pragma once

#include "platform/InputEvent.h"

#include <QObject>

#include <functional>
#include <map>

// Global monitors of keyboard and mouse events that go to other applications.
// Like the desktop's own global monitors they only observe: they never see
// this application's events (events over our visible windows, and keys while
// one of our windows has the keyboard focus, are dropped) and cannot stop or
// alter any. Handlers run on the main thread.
class GlobalInputMonitor : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const InputEvent&)>;

    ~GlobalInputMonitor() override;

    // Returns a token for removeMonitor, or 0 when the desktop refuses to
    // deliver global events (no event recording on this display).
    int addGlobalMonitor(quint32 eventMask, Handler handler);
    void removeMonitor(int token);
    int monitorCount() const { return int(m_monitors.size()); }

    // Whether an event is ours to drop. Replaceable so tests can say which
    // points are covered by "our" windows without showing any.
    using OwnEventFilter = std::function<bool(const InputEvent&)>;
    void setOwnEventFilter(OwnEventFilter filter);
    bool isOwnApplicationEvent(const InputEvent& event) const;

protected:
    explicit GlobalInputMonitor(QObject* parent = nullptr);

    // Starts or stops the event source; called when the first monitor is added
    // and after the last one is removed.
    virtual bool startSource() = 0;
    virtual void stopSource() = 0;

    // Whether keys now go to one of our windows. The desktop knows; Qt's own
    // application state stays "active" after the focused window of ours has
    // gone, which would swallow every key meant for the next application. This
    // fallback trusts Qt only while one of our windows is still on screen.
    virtual bool keyboardFocusIsOurs() const;

    // Hands one event to the matching monitors; main thread only.
    void deliver(const InputEvent& event);

private:
    struct Monitor
    {
        quint32 mask = 0;
        Handler handler;
    };
    std::map<int, Monitor> m_monitors;
    int m_nextToken = 1;
    bool m_sourceRunning = false;
    OwnEventFilter m_ownEventFilter;
};
