#include "app/AppDelegate.h"

#include "app/MainWindow.h"
#include "platform/WindowActivation.h"
#include "platform/WindowFrame.h"
#include "services/network/NetworkStatus.h"
#include "services/input/AccessibilityMonitor.h"
#include "shell/MenuBarPopoverCoordinator.h"
#include "services/ai/AIConfigStore.h"
#include "utilities/Settings.h"
#include "utilities/Clock.h"
#include "utilities/Log.h"
#include "utilities/WindowFit.h"
#include "views/mainwindow/MainWindowView.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr QSize mainWindowSize(800, 600);
constexpr QSize welcomeWindowSize(520, 640);

// The window's own rectangle in the work area: at most the size it asks for,
// centred there, so that with its frame, title bar included, it opens inside
// the area the panels leave, never past it. Set with setGeometry(): on a
// window that exists, that places the window itself, the frame around it.
QRect placeInWorkArea(WindowFrame& frames, QWidget* window, QSize wanted)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return QRect(window->pos(), wanted);
    }
    // The platform window must exist for the manager to tell its frame.
    window->winId();
    const QMargins frame = frames.extents(window->windowHandle());
    return WindowFit::placed(wanted, frame, screen->availableGeometry());
}

// Shown normally (a minimised window comes back), on top, and focused.
void bringToFront(WindowActivation& activation, QWidget* window)
{
    if (window->windowState() & Qt::WindowMinimized) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    // The toolkit's own request carries the time of the last event this
    // process saw, which a window manager guarding the focus turns down when
    // the user has worked elsewhere since; ours carries the time of now.
    if (!window->windowHandle() || !activation.activate(window->windowHandle())) {
        window->activateWindow();
    }
}
// A window opened behind a notice that keeps the keyboard. Where the
// platform gives the keyboard to each window it shows all the same (no
// window manager's focus rules), the notice takes it back, once, before the
// window is first on screen.
class NoticeKeepsTheKeyboard : public QObject
{
public:
    NoticeKeepsTheKeyboard(WindowActivation& activation, QWidget* notice, QWidget* window)
        : QObject(notice), m_activation(activation), m_notice(notice), m_window(window)
    {
        window->winId();
        window->windowHandle()->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
            if (!m_done && m_window && now == m_window->windowHandle()) {
                bringToFront(m_activation, m_notice);
                done();
            }
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            done();
        }
        return false;
    }

private:
    void done()
    {
        m_done = true;
        deleteLater();
    }

    bool m_done = false;
    WindowActivation& m_activation;
    QWidget* m_notice;
    QPointer<QWidget> m_window;
};
} // namespace

AppDelegate::AppDelegate(MenuBarPopoverCoordinator& menuBarPopover, AIConfigStore& aiConfig,
                         std::unique_ptr<SoftwareUpdater> updater, Windows windows, QObject* parent)
    : QObject(parent), m_menuBarPopover(menuBarPopover), m_updater(std::move(updater)), m_windows(windows),
      m_aiSwitch(aiConfig)
{
    m_updater->start();
    // Any of our windows becoming active is a chance to close the card; the
    // handler acts only for the main window.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &AppDelegate::mainWindowDidBecomeKey);
}

AppDelegate::~AppDelegate()
{
    delete m_mainWindow;
    delete m_welcomeWindow;
}

void AppDelegate::setLookupRoad(std::unique_ptr<LookupRoad> road)
{
    m_lookupRoad = std::move(road);
}

void AppDelegate::setMenuBarContentBuilder(std::function<QWidget*(const MenuBarActions&)> builder)
{
    m_menuBarBuilder = std::move(builder);
}

void AppDelegate::setWelcomeViewBuilder(std::function<QWidget*(const WelcomeActions&)> builder)
{
    m_welcomeBuilder = std::move(builder);
}

MenuBarActions AppDelegate::menuBarActions()
{
    MenuBarActions actions;
    actions.showJournal = [this] { showMainWindow(TabID::journal()); };
    actions.showMainWindow = [this] { showMainWindow(); };
    actions.showPreferences = [this] { showMainWindow(TabID::preferences()); };
    actions.onLookupWord = [this](const QString& text) { lookupWord(text); };
    actions.onQuit = [this] { performQuit(); };
    return actions;
}

MainWindowCallbacks AppDelegate::mainWindowCallbacks()
{
    MainWindowCallbacks callbacks;
    callbacks.onLookupWord = [this](const QString& text) { lookupWord(text); };
    callbacks.onLookupWordInPopup = [this](const QString& text) { lookupWordAndShowPopup(text); };
    callbacks.recentLookups = m_services.recentLookups;
    callbacks.onAddToJournal = [this](const JournalDraft& draft, JournalAddDone done) {
        m_journal.addToJournal(draft, std::move(done));
    };
    return callbacks;
}

// --- Start-up ------------------------------------------------------------

void AppDelegate::applicationDidFinishLaunching()
{
    Log::line(QStringLiteral("AppDelegate: applicationDidFinishLaunching - setting up services"));

    // Precise timers: a coarse one may fire up to 5% early, before the step's
    // documented delay. The first-run check and the update check need the delegate (this is
    // their context object, so they vanish with it); the probe does not.
    QTimer::singleShot(firstRunCheckDelayMs, Qt::PreciseTimer, this, &AppDelegate::runFirstRunCheck);

    if (m_lookupRoad) {
        m_lookupRoad->listenForGestures();
        m_lookupRoad->startSelectionPoll();
    }

    if (NetworkStatus* network = m_services.network) {
        QTimer::singleShot(reachabilityProbeDelayMs, Qt::PreciseTimer, network,
                           [network] { network->checkDictionaryReachability(); });
    }

    QTimer::singleShot(updateCheckDelayMs, Qt::PreciseTimer, this, &AppDelegate::runBackgroundUpdateCheck);

    Log::line(QStringLiteral("AppDelegate: Setup complete"));
}

void AppDelegate::runFirstRunCheck()
{
    if (!Settings::shared().value(SettingsKeys::hasCompletedWelcome)) {
        showWelcomeFlow();
        return;
    }
    const bool permitted = !m_lookupRoad || m_lookupRoad->hasAccessibilityPermission();
    if (permitted) {
        Log::line(QStringLiteral("✅ Accessibility permissions granted"));
        showMainWindow();
    } else {
        showAccessibilityAlert();
    }
}

void AppDelegate::runBackgroundUpdateCheck()
{
    const bool pathUp = !m_services.network || m_services.network->isPathSatisfied();
    if (pathUp && m_updater->automaticallyChecksForUpdates()) {
        m_updater->checkForUpdatesInBackground();
    }
}

void AppDelegate::showAccessibilityAlert()
{
    Log::line(QStringLiteral("⚠️ Accessibility permissions not granted"));
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillomarch"),
                                  QStringLiteral("Accessibility Permission Required"));
    // There is no settings pane to name here: the session itself decides.
    alert->setInformativeText(QStringLiteral("Quillomarch needs accessibility permissions to:\n• Detect text "
                                             "selections\n• Listen for global keyboard shortcuts\n\nFor these it "
                                             "needs ") +
                              AccessibilityMonitor::permissionRequirement() +
                              QStringLiteral(".\n\nPlease log in to such a session, then restart the app."));
    // No settings pane grants this here; the button checks the session again.
    QPushButton* openSettings = alert->addButton(QStringLiteral("Check Again"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Remind Me Later"), QMessageBox::RejectRole);
    alert->setObjectName(QStringLiteral("accessibilityAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this, alert, openSettings] {
        if (alert->clickedButton() == openSettings && m_lookupRoad) {
            m_lookupRoad->openAccessibilitySettings();
        }
    });
    alert->open();
}

void AppDelegate::showJournalNotice(const QString& message)
{
    Log::line(QStringLiteral("AppDelegate: Journal notice: ") + message);
    // It comes while the app starts: over the main window when there is one,
    // asking nothing of it; a main window that opens after it fronts it again.
    QWidget* over = m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.data() : nullptr;
    auto* notice = new QMessageBox(QMessageBox::Information, QStringLiteral("Quillomarch"), QStringLiteral("Journal"),
                                   QMessageBox::NoButton, over);
    m_journalNotice = notice;
    notice->setInformativeText(message);
    notice->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    notice->setObjectName(QStringLiteral("journalNotice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::NonModal);
    bringToFront(m_windows.activation, notice);
}

// --- Quit ------------------------------------------------------------------

void AppDelegate::requestTermination()
{
    if (applicationShouldTerminate()) {
        applicationWillTerminate();
        emit terminateNow();
    }
}

bool AppDelegate::applicationShouldTerminate()
{
    if (m_isPerformingQuit) {
        return true;
    }
    performQuit();
    return false;
}

void AppDelegate::performQuit()
{
    m_menuBarPopover.setMenuBarPresented(false);
    if (m_lookupRoad) {
        m_lookupRoad->unregisterTriggers();
        m_lookupRoad->stopSelectionPoll();
        m_lookupRoad->closeCard(false);
    }
    // Held by the application, not the delegate, so the end always comes.
    QTimer::singleShot(quitDelayMs, Qt::PreciseTimer, qApp, [this] {
        m_isPerformingQuit = true;
        requestTermination();
    });
}

void AppDelegate::applicationWillTerminate()
{
    if (m_lookupRoad) {
        m_lookupRoad->unregisterTriggers();
        m_lookupRoad->stopSelectionPoll();
    }
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows) {
        showMainWindow();
    }
    return true;
}

void AppDelegate::reopen()
{
    // The user asked for us by launching again: whatever covers our window
    // or minimised it, it comes forward. The welcome flow, while it runs, is
    // the window to come back to; otherwise the main window.
    if (m_welcomeWindow && m_welcomeWindow->isVisible()) {
        bringToFront(m_windows.activation, m_welcomeWindow);
        return;
    }
    showMainWindow();
}

// --- Welcome window -----------------------------------------------------

void AppDelegate::showWelcomeFlow()
{
    if (m_welcomeWindow && m_welcomeWindow->isVisible()) {
        bringToFront(m_windows.activation, m_welcomeWindow);
        return;
    }
    if (!m_welcomeBuilder) {
        // No welcome flow in this build: the main window is the way in.
        showMainWindow();
        return;
    }
    WelcomeActions actions;
    actions.onComplete = [this] {
        if (m_welcomeWindow) {
            m_welcomeWindow->close();
            m_welcomeWindow->deleteLater();
        }
        m_welcomeWindow.clear();
        showMainWindow();
    };
    actions.onOpenJournal = [this] {
        if (m_welcomeWindow) {
            m_welcomeWindow->close();
            m_welcomeWindow->deleteLater();
        }
        m_welcomeWindow.clear();
        showMainWindow(TabID::journal());
    };
    actions.onOpenAccessibilitySettings = [this] {
        if (m_lookupRoad) {
            m_lookupRoad->openAccessibilitySettings();
        }
    };

    auto* window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("welcomeWindow"));
    window->setWindowTitle(QStringLiteral("Set up Quillomarch"));
    // The flow is laid out for this one size: a window manager may neither
    // resize nor maximise it. A work area too small for it gets a smaller
    // window through which the flow scrolls.
    QRect placed = placeInWorkArea(m_windows.frame, window, welcomeWindowSize);
    const bool scrolls = placed.size() != welcomeWindowSize;
    if (scrolls) {
        // Room for the scroll bar beside the flow, where the area has it.
        placed = placeInWorkArea(m_windows.frame, window,
                                 welcomeWindowSize +
                                     QSize(window->style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0));
    }
    window->setFixedSize(placed.size());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* flow = m_welcomeBuilder(actions);
    if (scrolls) {
        // The flow scrolls its steps inside and keeps its buttons in sight.
        flow->setFixedSize(placed.size());
    }
    layout->addWidget(flow);
    window->setGeometry(placed);
    // A closed welcome window stays until the next call replaces it.
    if (m_welcomeWindow) {
        m_welcomeWindow->deleteLater();
    }
    m_welcomeWindow = window;
    bringToFront(m_windows.activation, window);
}

// --- Main window ----------------------------------------------------------

void AppDelegate::showMainWindow(std::optional<TabID> selectTabID)
{
    if (selectTabID) {
        m_mainWindowState.setSelectedTabID(*selectTabID);
    }
    if (m_mainWindow && m_mainWindow->isVisible()) {
        bringToFront(m_windows.activation, m_mainWindow);
        focusAskedTab(selectTabID);
        return;
    }
    auto* window = new MainWindow(m_mainWindowState, mainWindowCallbacks(), m_tabBuilders, m_aiSwitch);
    // Behind the notice that is up, which keeps the keyboard: taken from it
    // and given back, the notice would be read out a second time, the main
    // window's first stop between. Set before the window is made on the
    // screen (placing it does), which reads it then.
    const bool behindNotice = m_journalNotice && m_journalNotice->isVisible();
    window->setAttribute(Qt::WA_ShowWithoutActivating, behindNotice);
    const QRect placed = placeInWorkArea(m_windows.frame, window, mainWindowSize);
    window->limitMinimumSize(placed.size());
    window->setGeometry(placed);
    connect(window, &MainWindow::quitRequested, this, &AppDelegate::requestTermination);
    connect(window, &MainWindow::fullScreenChanged, this, [this](bool fullScreen) {
        fullScreen ? windowDidEnterFullScreen() : windowDidExitFullScreen();
    });
    connect(window, &MainWindow::fullScreenTransitionFinished, this, [this] { m_fullScreenToggles.finished(); });
    // The window the user closed is replaced, never reused; the state outlives it.
    if (m_mainWindow) {
        m_mainWindow->deleteLater();
    }
    m_mainWindow = window;
    if (behindNotice) {
        new NoticeKeepsTheKeyboard(m_windows.activation, m_journalNotice, window);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
        m_journalNotice->raise();
        // Closed, the notice hands the keyboard on.
        connect(m_journalNotice, &QDialog::finished, window,
                [&activation = m_windows.activation, window] { bringToFront(activation, window); });
    } else {
        bringToFront(m_windows.activation, window);
    }
    focusAskedTab(selectTabID);
}

void AppDelegate::focusAskedTab(const std::optional<TabID>& selectTabID)
{
    // The keyboard lands on the tab the user asked for (the welcome's Open
    // Journal, the tray's Journal or Preferences), not on the window's first
    // stop (Explore), which a reader would say instead.
    if (selectTabID && m_mainWindow) {
        m_mainWindow->view()->focusSelectedTab();
    }
}

void AppDelegate::closeMainWindow()
{
    if (!m_mainWindow) {
        return;
    }
    m_mainWindow->close();
    m_mainWindow->deleteLater();
    m_mainWindow.clear();
}

void AppDelegate::toggleMainWindowNativeFullScreen()
{
    QPointer<MainWindow> window = m_mainWindow;
    if (!window || !m_fullScreenToggles.admit(Clock::shared().monotonicMs())) {
        return;
    }
    QTimer::singleShot(0, this, [window] {
        if (window) {
            window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
        }
    });
}

void AppDelegate::leaveMainWindowNativeFullScreen()
{
    // Never held back: whatever a page asked for, the user can always get out.
    QPointer<MainWindow> window = m_mainWindow;
    if (!window || !window->windowState().testFlag(Qt::WindowFullScreen)) {
        return;
    }
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
}

void AppDelegate::windowDidEnterFullScreen()
{
    m_mainWindowState.setMainWindowNativeFullScreen(true);
}

void AppDelegate::windowDidExitFullScreen()
{
    m_mainWindowState.setMainWindowNativeFullScreen(false);
}

void AppDelegate::mainWindowDidBecomeKey(QWindow* window)
{
    if (!window || !m_mainWindow || m_mainWindow->windowHandle() != window) {
        return;
    }
    if (m_lookupRoad) {
        m_lookupRoad->closeCard(true);
    }
}

// --- Lookups --------------------------------------------------------------

void AppDelegate::lookupWordAndShowPopup(const QString& text)
{
    if (m_lookupRoad) {
        m_lookupRoad->lookupWordAndShowPopup(text);
    } else {
        // No card in this build: the word tab shows the same lookup.
        lookupWord(text);
    }
}

void AppDelegate::lookupWord(const QString& text)
{
    if (m_lookupRoad) {
        m_lookupRoad->lookupWord(text);
    } else {
        openWordTab(text.trimmed());
    }
}

void AppDelegate::openWordTab(const QString& word)
{
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    m_mainWindowState.addOrSelectDefinitionTab(trimmed);
    showMainWindow(m_mainWindowState.selectedTabID());
}
