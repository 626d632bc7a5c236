#pragma once

#include "platform/GlobalInputMonitor.h"

#include <QSemaphore>

#include <memory>
#include <thread>

class X11InputTranslator;
struct X11RecordedEvent;
typedef struct _XDisplay Display; // keeps Xlib's macros out of moc'd headers

// One RECORD context on its own connection, read by its own thread, records
// the key and button events of every client; each is translated and handed to
// the main thread.
class X11GlobalInputMonitor : public GlobalInputMonitor
{
    Q_OBJECT

public:
    explicit X11GlobalInputMonitor(QObject* parent = nullptr);
    ~X11GlobalInputMonitor() override;

    // Whether this display can record input (the RECORD extension is there).
    static bool isAvailable();

protected:
    bool startSource() override;
    void stopSource() override;
    // The X server's input focus is one of our windows (or inside one).
    bool keyboardFocusIsOurs() const override;

private:
    friend struct X11RecordedEvent;
    void handleRecorded(int type, int detail, quint32 timeMs, QPoint root);

    Display* m_control = nullptr;
    Display* m_data = nullptr;
    unsigned long m_context = 0; // XRecordContext
    std::thread m_thread;
    std::unique_ptr<X11InputTranslator> m_translator;
    QSemaphore m_started;
};
