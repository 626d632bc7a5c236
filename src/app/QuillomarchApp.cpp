#include "QuillomarchApp.h"

#include "UnixSignalWatcher.h"
#include "utilities/Log.h"

#include <QApplication>

QuillomarchApp::QuillomarchApp(QObject* parent) : QObject(parent)
{
    Log::line(QStringLiteral("QuillomarchApp: App initializing..."));
    // Closing a window never ends the process; the app lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
}

int QuillomarchApp::run()
{
    UnixSignalWatcher signalWatcher;
    connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, qApp, &QCoreApplication::quit);
    return QApplication::exec();
}
