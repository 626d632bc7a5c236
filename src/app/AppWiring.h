#pragma once

#include "views/explore/LookupTabView.h"
#include "views/watch/YouTubeTabView.h"
#include "views/preferences/PreferencesView.h"
#include "views/welcome/WelcomeFlowView.h"

class AIInsightRoad;
class AppDelegate;

// Where each subsystem plugs its parts into the app delegate at start-up,
// before launching finishes. One function per subsystem, so their lines stay
// apart.
namespace AppWiring {
void wireAll(AppDelegate& delegate);

// The journal store and the journal tab.
void wireJournal(AppDelegate& delegate);
// The dictionary service and the reachability monitor.
void wireLookup(AppDelegate& delegate);
// Gestures, selection reader, card window: AppDelegate::setLookupRoad().
void wireLookupRoad(AppDelegate& delegate, AIInsightRoad& aiInsights);
// The menu-bar window's content and the welcome flow.
void wireMenuBarAndWelcome(AppDelegate& delegate);
// What the welcome flow reads and asks: the shared selection reader and
// gesture manager; the delegate (may be null) for the settings button.
WelcomeFlowView::Services welcomeServices(AppDelegate* delegate);
// Tab contents of the main window: Explore, word tabs, Watch, Preferences;
// the word tabs and Watch share the AI insight road with the card.
void wireMainWindowTabs(AppDelegate& delegate, AIInsightRoad& aiInsights);
// What the Watch tab and its word popup use of the shared services.
YouTubeTabView::Services watchTabServices(AppDelegate& delegate, AIInsightRoad& aiInsights);
// The Watch tab's web pages; set by main() before start-up (none: the tab
// shows no page).
void setWatchPages(WatchPageFactory factory);
WatchPopupController::Services watchPopupServices(AIInsightRoad& aiInsights);
// What Explore reads and writes: the shared stores.
LookupTabView::Stores exploreStores();
// What the preferences read and drive: the shared stores; the delegate (may
// be null) for the settings button and "Show Welcome Again".
PreferencesView::Services preferencesServices(AppDelegate* delegate);
} // namespace AppWiring
