#include "app/QuillomarchApp.h"

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/MenuBarExtra.h"
#include "app/OfflineBannerWindow.h"
#include "app/PlatformServices.h"
#include "app/SingleInstance.h"
#include "app/UnixSignalWatcher.h"
#include "services/speech/PronunciationPlayer.h"
#include "services/journal/JournalStorage.h"
#include "utilities/Log.h"
#include "views/widgets/AppIcon.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/ReturnKeyActivation.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

QuillomarchApp::QuillomarchApp(QObject* parent) : QObject(parent)
{
    // First: a SIGTERM that comes while the app starts waits for the quit
    // routine instead of killing the process.
    m_signalWatcher = new UnixSignalWatcher(this);
    PlatformServices::whenTheDisplayGoes(this,
                                         [this](PlatformServices::DisplayGone how) { displayGone(how); });
    Log::line(QStringLiteral("QuillomarchApp: App initializing..."));
    // Closing a window never ends the process; the app lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    ReturnKeyActivation::install();
    AccessibleRoles::install();
    // Every window (and the welcome header) shows the application's icon.
    QApplication::setWindowIcon(AppIcon::icon());
    m_singleInstance = new SingleInstance(this);
}

QuillomarchApp::~QuillomarchApp() = default;

void QuillomarchApp::displayGone(PlatformServices::DisplayGone how)
{
    Log::line(QStringLiteral("QuillomarchApp: ⚠️ The X server connection was lost; quitting"));
    // The session's end keeps the journal's writes as a quit does, before anything else.
    closeJournal();
    if (how == PlatformServices::DisplayGone::toolkitEnding) {
        // Inside Qt's own ending: nothing may unwind through its call, and
        // what is left of the end (the windows, the caches) has no server.
        std::fflush(nullptr);
        ::_exit(PlatformServices::displayLostExitCode);
    }
    QCoreApplication::exit(PlatformServices::displayLostExitCode);
}

void QuillomarchApp::closeJournal()
{
    // Every journal change waiting or failed is made, or kept for the next start.
    if (m_services) {
        m_services->journal().close();
    }
}

void QuillomarchApp::showRefusal(const QString& refusal)
{
    // Started from a menu or a launcher, nobody reads standard error: without
    // a word on the screen the start seems to do nothing. A platform that shows
    // nobody anything would leave the dialog waiting for ever.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform.startsWith(QLatin1String("minimal"))) {
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillomarch"), refusal, QMessageBox::Ok);
    // A logout ends this copy as it would a running one, without an answer.
    connect(m_signalWatcher, &UnixSignalWatcher::terminationRequested, &box, &QMessageBox::reject);
    box.exec();
}

int QuillomarchApp::run()
{
    switch (m_singleInstance->claim()) {
    case SingleInstance::Claim::owner:
        break;
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::refused:
        showRefusal(m_singleInstance->refusal());
        return 1;
    }
    // Only the one instance may: another's could still be playing them.
    PronunciationPlayer::removeLeftoverFiles();
    m_services = std::make_unique<AppServices>(PlatformServices::desktopParts(PlatformServices::clipboardKeeper()));
    m_delegate = std::make_unique<AppDelegate>(
        m_services->menuBarPopover(), m_services->aiConfig(), PlatformServices::updater(),
        AppDelegate::Windows{m_services->windowActivation(), m_services->windowFrame()});
    AppWiring::wireAll(*m_delegate, *m_services);
    AppDelegate* delegate = m_delegate.get();

    connect(m_singleInstance, &SingleInstance::reopenRequested, delegate, &AppDelegate::reopen);
    connect(delegate, &AppDelegate::terminateNow, qApp, [] { QCoreApplication::exit(0); });

    connect(m_signalWatcher, &UnixSignalWatcher::terminationRequested, delegate, &AppDelegate::requestTermination);
    // The desktop session ending is one more quit request.
    connect(qApp, &QGuiApplication::commitDataRequest, delegate, &AppDelegate::requestTermination);

    m_menuBarExtra = std::make_unique<MenuBarExtra>(m_services->menuBarPopover(), delegate->menuBarActions(),
                                                    delegate->menuBarContentBuilder());

    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, delegate, &AppDelegate::applicationDidFinishLaunching);
    // Follows the banner from the event loop's first turns on.
    m_offlineBanner = std::make_unique<OfflineBannerWindow>(m_services->offlineBanner());
    const int code = QApplication::exec();
    closeJournal();
    m_offlineBanner.reset();
    m_menuBarExtra.reset();
    m_delegate.reset();
    // The services go in the reverse of their making; the dictionary's
    // queued cache writes land before the process ends.
    m_services.reset();
    return code;
}
