#pragma once

#include "app/PlatformServices.h"

#include <QObject>

#include <memory>

class AppDelegate;
class AppServices;
class MenuBarExtra;
class OfflineBannerWindow;
class SingleInstance;
class UnixSignalWatcher;

// The application object: owns the app's services (made once this instance
// is the only one, destroyed after every window at quit), the app delegate,
// and the process's life from start to quit.
class QuillomarchApp : public QObject
{
    Q_OBJECT

public:
    explicit QuillomarchApp(QObject* parent = nullptr);
    ~QuillomarchApp() override;

    // Runs the event loop until the app quits; returns the exit code. A
    // second launch only asks the running app to come forward and returns 0;
    // one that can neither claim the journal nor reach its owner says why on
    // the screen and returns 1 once the user has read it.
    int run();

private:
    // The X server has gone (a logout, a crashed server): the app ends as a
    // quit does, with the status a lost display ends with.
    void displayGone(PlatformServices::DisplayGone how);
    // Makes or keeps every journal change the store holds, waiting or
    // failed: at a quit, and when the X session ends.
    void closeJournal();
    // Says on the screen why this copy does not run, until the user has read it.
    void showRefusal(const QString& refusal);

    // Declared first: the delegate and the tray item hold on to the services.
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MenuBarExtra> m_menuBarExtra;
    std::unique_ptr<OfflineBannerWindow> m_offlineBanner;
    SingleInstance* m_singleInstance = nullptr;
    UnixSignalWatcher* m_signalWatcher = nullptr;
};
