#pragma once

#include "app/CardLookupRoad.h"
#include "views/explore/LookupTabView.h"
#include "views/watch/YouTubeTabView.h"
#include "views/preferences/PreferencesView.h"
#include "views/welcome/WelcomeFlowView.h"

class AppDelegate;
class AppServices;
class WordHighlightData;

// Where each subsystem plugs its parts into the app delegate at start-up,
// before launching finishes: every view is handed the app's services it uses
// (AppServices, which outlives the delegate). One function per subsystem, so
// their lines stay apart.
namespace AppWiring {
void wireAll(AppDelegate& delegate, AppServices& services);

// The journal store and the journal tab.
void wireJournal(AppDelegate& delegate, AppServices& services);
// The dictionary service and the reachability monitor.
void wireLookup(AppDelegate& delegate, AppServices& services);
// Gestures, selection reader, card window: AppDelegate::setLookupRoad().
void wireLookupRoad(AppDelegate& delegate, AppServices& services);
// What the card's lookup road uses of the app's services.
CardLookupRoad::Dependencies lookupRoadDependencies(AppServices& services);
// The menu-bar window's content and the welcome flow.
void wireMenuBarAndWelcome(AppDelegate& delegate, AppServices& services);
// Tab contents of the main window: Explore, word tabs, Watch, Preferences.
void wireMainWindowTabs(AppDelegate& delegate, AppServices& services);
// What the Watch tab and its word popup use of the app's services.
YouTubeTabView::Services watchTabServices(AppDelegate& delegate, AppServices& services);
// The Watch tab's web pages, made with the word levels their captions are
// coloured by; set by main() before start-up (none: the tab shows no page).
using WatchPagesMaker = std::function<WatchPageFactory(std::function<WordHighlightData&()> levels)>;
void setWatchPages(WatchPagesMaker maker);
WatchPopupController::Services watchPopupServices(AppServices& services);
// What Explore reads and writes: the app's stores.
LookupTabView::Stores exploreStores(AppServices& services);
// The preferences' buttons: the delegate (may be null) for the settings
// button and "Show Welcome Again". The stores are the caller's to fill.
PreferencesView::Services preferencesServices(AppDelegate* delegate);
} // namespace AppWiring
