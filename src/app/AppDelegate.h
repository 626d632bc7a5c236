#pragma once

#include "app/LookupRoad.h"
#include "app/MainWindow.h"
#include "shell/MainWindowState.h"
#include "shell/ShellHooks.h"
#include "shell/TabID.h"

#include "platform/SoftwareUpdater.h"
#include "services/journal/JournalDraftAdder.h"
#include "utilities/ToggleGate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AIConfigStore;
class AISwitch;
class MenuBarPopoverCoordinator;
class NetworkStatus;
class QMessageBox;
class QWindow;
class RecentLookups;
class WindowActivation;
class WindowFrame;

// The application delegate: runs start-up and the one quit routine, and owns
// every window but the menu-bar window and the offline banner (main window,
// welcome window; the card window through the lookup road). Main thread only.
//
// Where other subsystems plug in (call these before applicationDidFinishLaunching,
// from AppWiring.cpp):
// - setLookupRoad(): gestures, selection poll, card window, click-outside monitor.
// - setMenuBarContentBuilder(): the content of the tray's menu-bar window.
// - setWelcomeViewBuilder(): the welcome flow shown on first run.
// - tabContentBuilders(): Explore, word tab, Watch, Journal and Preferences contents.
// - setJournal(): the store the main window's add buttons save to.
// - services(): the reachability probe, the network path and the recent lookups.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // Services the delegate calls but other subsystems own (the app's,
    // AppServices); left unset, there is no probe and the path counts as up.
    struct Services
    {
        // The start-up probe of the dictionary service, and the network path
        // the update check needs. The probe is timed on the status itself, so
        // it runs even after the delegate is gone.
        NetworkStatus* network = nullptr;
        // Reloaded each time the main window comes on screen.
        RecentLookups* recentLookups = nullptr;
    };

    // Delays of the start-up steps, counted from applicationDidFinishLaunching().
    static constexpr int firstRunCheckDelayMs = 800;
    static constexpr int reachabilityProbeDelayMs = 1000;
    static constexpr int updateCheckDelayMs = 2000;
    // Time between the quit routine and the end of the process.
    static constexpr int quitDelayMs = 200;

    // How the delegate's windows are placed and brought forward; the app's
    // (AppServices), they outlive the delegate.
    struct Windows
    {
        WindowActivation& activation;
        WindowFrame& frame;
    };

    // The tray window's open state is closed by the quit routine; the AI
    // settings are the main window capsule's switch. Both are the app's
    // (AppServices) and outlive the delegate.
    AppDelegate(MenuBarPopoverCoordinator& menuBarPopover, AIConfigStore& aiConfig,
                std::unique_ptr<SoftwareUpdater> updater, Windows windows, QObject* parent = nullptr);
    ~AppDelegate() override;

    // --- Hook points -----------------------------------------------------
    void setLookupRoad(std::unique_ptr<LookupRoad> road);
    LookupRoad* lookupRoad() const { return m_lookupRoad.get(); }
    void setMenuBarContentBuilder(std::function<QWidget*(const MenuBarActions&)> builder);
    const std::function<QWidget*(const MenuBarActions&)>& menuBarContentBuilder() const { return m_menuBarBuilder; }
    void setWelcomeViewBuilder(std::function<QWidget*(const WelcomeActions&)> builder);
    TabContentBuilders& tabContentBuilders() { return m_tabBuilders; }
    Services& services() { return m_services; }
    // The app's journal (it outlives the delegate); until it is set every save fails.
    void setJournal(JournalStorage& journal) { m_journal = JournalDraftAdder(journal); }
    SoftwareUpdater& updater() { return *m_updater; }

    // --- State -----------------------------------------------------------
    MainWindowState& mainWindowState() { return m_mainWindowState; }
    MainWindow* mainWindow() const { return m_mainWindow; }
    QWidget* welcomeWindow() const { return m_welcomeWindow; }
    bool isPerformingQuit() const { return m_isPerformingQuit; }
    // What the tray's menu-bar window is handed.
    MenuBarActions menuBarActions();
    // What the main window's tab contents are handed; the main window view
    // adds its own search (onLookupInWindow, lookupText).
    MainWindowCallbacks mainWindowCallbacks();

    // --- Life cycle ------------------------------------------------------
    // The start-up sequence; logs "AppDelegate: Setup complete" at its end.
    void applicationDidFinishLaunching();
    // Every quit request (tray menu, Ctrl+Q, SIGTERM/SIGINT/SIGHUP/SIGQUIT, session end) comes
    // here: the first runs the quit routine, the routine's own request ends the process.
    void requestTermination();
    // true: terminate now; false: cancelled, the quit routine has been started.
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // Fronts the main window when none of ours is visible; always answers true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // A second launch of the program: the welcome window while it runs, else
    // the main window, comes forward, un-minimised and focused, also when it
    // is on screen but covered.
    void reopen();
    void performQuit();

    // --- Windows ---------------------------------------------------------
    // What the journal has to tell that no view of it shows (changes kept at
    // the last quit made now), in a window of its own.
    void showJournalNotice(const QString& message);
    void showWelcomeFlow();
    // Selects the tab when given, then fronts the main window, building a new
    // one when there is none on screen.
    void showMainWindow(std::optional<TabID> selectTabID = std::nullopt);
    // With the keyboard on the tab asked for, when one was.
    void focusAskedTab(const std::optional<TabID>& selectTabID);
    void openJournal() { showMainWindow(TabID::journal()); }
    void openPreferences() { showMainWindow(TabID::preferences()); }
    // Closes the main window and forgets it, so the next request builds a new
    // one; the main-window state (word tabs, selected tab) stays. Safe from a
    // handler inside the window: it is deleted on a later turn of the loop.
    void closeMainWindow();
    void quit() { requestTermination(); }
    void toggleMainWindowNativeFullScreen();
    void leaveMainWindowNativeFullScreen();
    // The main window reports its full-screen transitions here.
    void windowDidEnterFullScreen();
    void windowDidExitFullScreen();

    // Opens or selects the word's tab and fronts the main window on it (the
    // lookup road's end for a word from the menu or the main window).
    void openWordTab(const QString& word);

signals:
    // The process should end now (QuillomarchApp leaves its event loop).
    void terminateNow();

private:
    void runFirstRunCheck();
    void runBackgroundUpdateCheck();
    void showAccessibilityAlert();
    void mainWindowDidBecomeKey(QWindow* window);
    // The menu's and the main window's lookups: through the road, or
    // straight to the word tab when there is none.
    void lookupWordAndShowPopup(const QString& text);
    void lookupWord(const QString& text);

    QPointer<MainWindow> m_mainWindow;
    MainWindowState m_mainWindowState;
    // A page can ask for full screen thousands of times a second: each flip
    // must finish (the window manager's new geometry, or two seconds
    // without one) and be half a second old before the next one.
    ToggleGate m_fullScreenToggles{500, 2000};
    bool m_isPerformingQuit = false;
    QPointer<QWidget> m_welcomeWindow;
    // Shown over whatever window opens after it, until it is answered.
    QPointer<QMessageBox> m_journalNotice;
    MenuBarPopoverCoordinator& m_menuBarPopover;
    std::unique_ptr<SoftwareUpdater> m_updater;
    Windows m_windows;

    std::unique_ptr<LookupRoad> m_lookupRoad;
    std::function<QWidget*(const MenuBarActions&)> m_menuBarBuilder;
    std::function<QWidget*(const WelcomeActions&)> m_welcomeBuilder;
    TabContentBuilders m_tabBuilders;
    Services m_services;
    JournalDraftAdder m_journal;
    // The AI switch behind the main window's capsule.
    AISwitch& m_aiSwitch;
};
