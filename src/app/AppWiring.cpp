/*
 * Connects the services owned by AppServices to the delegate's hook points: the journal, the
 * network and recent lookups, the card lookup road, the menu-bar and welcome builders, and one
 * builder per main-window tab. Builders are stored lambdas that run each time a window or tab is
 * made. They hold raw pointers into AppServices, so AppServices must outlive every builder call.
 * Lambdas that call back into the delegate hold a QPointer and do nothing once the delegate is
 * gone. The Watch tab's page maker is a process-wide value set separately through setWatchPages.
 */
#include "app/AppWiring.h"

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/CardLookupRoad.h"
#include "app/DefinitionCardBuilder.h"
#include "services/input/AccessibilityMonitor.h"
#include "services/explore/DismissedWOTDStore.h"
#include "services/explore/DismissedWordsStore.h"
#include "services/network/NetworkMonitor.h"
#include "services/speech/SpeakerFactory.h"
#include "services/input/TriggerManager.h"
#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightCache.h"
#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/dictionary/DictionaryService.h"
#include "services/journal/JournalStorage.h"
#include "services/pictures/UnsplashImageService.h"
#include "services/pictures/WordImageCache.h"
#include "services/watch/CEFRSettingsStore.h"
#include "services/watch/WordLevelsOnFirstUse.h"
#include "utilities/Settings.h"
#include "views/explore/DailyWords.h"
#include "views/explore/LookupTabView.h"
#include "views/journal/JournalView.h"
#include "views/mainwindow/DefinitionTabContentView.h"
#include "views/menubar/MenuBarView.h"
#include "views/watch/YouTubeTabView.h"

#include <QPointer>
#include <QTimer>

// Each step only stores pointers and builders, so nothing runs yet. The whole wiring has to be
// finished before the delegate's start-up sequence reads these hooks.
void AppWiring::wireAll(AppDelegate& delegate, AppServices& services)
{
    wireJournal(delegate, services);
    wireLookup(delegate, services);
    wireLookupRoad(delegate, services);
    wireMenuBarAndWelcome(delegate, services);
    wireMainWindowTabs(delegate, services);
}

// Notices from the journal open the delegate's notice window. The journal tab builder creates a
// fresh JournalView every time the main window asks for one.
void AppWiring::wireJournal(AppDelegate& delegate, AppServices& services)
{
    JournalStorage* journal = &services.journal();
    DictionaryService* dictionary = &services.dictionary();
    delegate.setJournal(*journal);
    QObject::connect(journal, &JournalStorage::notice, &delegate, &AppDelegate::showJournalNotice);
    const SpeakerFactory* speakers = &services.speakers();
    delegate.tabContentBuilders().journal = [journal, dictionary, speakers] {
        return new JournalView(*journal, *speakers, dictionary);
    };
}

void AppWiring::wireLookup(AppDelegate& delegate, AppServices& services)
{
    delegate.services().network = &services.network();
    // The dictionary service doubles as the recent-lookups list the delegate reloads.
    delegate.services().recentLookups = &services.dictionary();
}

void AppWiring::wireLookupRoad(AppDelegate& delegate, AppServices& services)
{
    // The connection is made through road.get() before ownership moves. The pointer stays valid
    // because moving a unique_ptr transfers the same object to the delegate.
    auto road = std::make_unique<CardLookupRoad>(lookupRoadDependencies(services));
    QObject::connect(road.get(), &CardLookupRoad::wordTabRequested, &delegate, &AppDelegate::openWordTab);
    delegate.setLookupRoad(std::move(road));
}

CardLookupRoad::Dependencies AppWiring::lookupRoadDependencies(AppServices& services)
{
    CardLookupRoad::Dependencies deps;
    deps.triggers = &services.triggers();
    deps.reader = &services.reader();
    deps.input = &services.input();
    deps.dictionary = &services.dictionary();
    deps.aiConfig = &services.aiConfig();
    deps.journal = &services.journal();
    deps.activation = &services.windowActivation();
    // The card builder is made once here and kept in the road. The warm-up below only captures
    // pointers and runs whenever the road calls it.
    deps.buildCard = DefinitionCardBuilder::withInsights(services.aiConfig(), services.aiInsightRoad(),
                                                         services.speakers(), services.windowCompositing());
    AIConfigStore* aiConfig = &services.aiConfig();
    const SpeakerFactory* speakers = &services.speakers();
    const WindowCompositing* compositing = &services.windowCompositing();
    WindowActivation* activation = &services.windowActivation();
    deps.warmUpCard = [aiConfig, speakers, compositing, activation] {
        DefinitionCardBuilder::warmUp(*aiConfig, *speakers, *compositing, *activation);
    };
    return deps;
}

void AppWiring::wireMenuBarAndWelcome(AppDelegate& delegate, AppServices& services)
{
    JournalStorage* journal = &services.journal();
    DictionaryService* dictionary = &services.dictionary();
    // Each call makes a new menu-bar view sharing the same journal and dictionary.
    delegate.setMenuBarContentBuilder([journal, dictionary](const MenuBarActions& actions) -> QWidget* {
        return new MenuBarView(actions, *journal, *dictionary);
    });

    AccessibilityMonitor* reader = &services.reader();
    TriggerManager* triggers = &services.triggers();
    delegate.setWelcomeViewBuilder([reader, triggers](const WelcomeActions& actions) -> QWidget* {
        // The step shows what the monitor holds; read it once now so a flow opened
        // before the selection poll started does not show a stale answer.
        reader->checkAccessibilityPermission(false);
        // The view is created after the permission read, so its first state reflects the fresh
        // answer. Later changes arrive through the two connections, which end when the view is
        // destroyed.
        auto* view = new WelcomeFlowView(actions, *reader, *triggers);
        QObject::connect(reader, &AccessibilityMonitor::hasAccessibilityPermissionChanged, view,
                         &WelcomeFlowView::accessibilityPermissionChanged);
        QObject::connect(triggers, &TriggerManager::triggerMethodChanged, view,
                         &WelcomeFlowView::triggerMethodChanged);
        return view;
    });
}

namespace {
// A function-local static is empty until setWatchPages is called and lives until the process
// exits. When nothing has been set, watchTabServices leaves the tab's pages unset.
AppWiring::WatchPagesMaker& watchPages()
{
    static AppWiring::WatchPagesMaker maker;
    return maker;
}
} // namespace

void AppWiring::setWatchPages(WatchPagesMaker maker)
{
    watchPages() = std::move(maker);
}

// Popup lookups go to the dictionary, and insights go through the shared insight road used by the
// card and word tabs.
WatchPopupController::Services AppWiring::watchPopupServices(AppServices& appServices)
{
    WatchPopupController::Services services;
    services.lookup = &appServices.dictionary();
    services.aiInsights = &appServices.aiInsightRoad();
    return services;
}

YouTubeTabView::Services AppWiring::watchTabServices(AppDelegate& delegate, AppServices& appServices)
{
    YouTubeTabView::Services services;
    AppServices* owner = &appServices;
    // The maker receives a getter instead of the data itself. wordLevels().data() runs only when
    // the getter is called, so the level lists are not read just because a Watch tab was built.
    if (watchPages()) {
        services.pages = watchPages()([owner]() -> WordHighlightData& { return owner->wordLevels().data(); });
    }
    // Read from settings each time a Watch tab is built, so a changed base URL applies to the next
    // tab.
    services.siteBase = Settings::shared().baseUrl(SettingsKeys::videoSiteBaseURL);
    services.session.captions = &appServices.captions();
    services.session.difficulty = &appServices.wordLevels();
    services.session.learnerLevel = &appServices.cefrSettings();
    services.session.journal = &appServices.journal();
    services.popup = watchPopupServices(appServices);
    services.urlOpener = &appServices.urlOpener();
    services.aiConfig = &appServices.aiConfig();
    services.autoPopups = &appServices.watchAutoPopups();
    services.displayLemmatizer = &appServices.displayLemmatizer();
    services.speakers = &appServices.speakers();
    // The tab may outlive the delegate during shutdown; both full-screen callbacks become no-ops
    // once the QPointer clears.
    QPointer<AppDelegate> shell(&delegate);
    services.toggleNativeFullScreen = [shell] {
        if (shell)
            shell->toggleMainWindowNativeFullScreen();
    };
    services.leaveNativeFullScreen = [shell] {
        if (shell)
            shell->leaveMainWindowNativeFullScreen();
    };
    return services;
}

void AppWiring::wireMainWindowTabs(AppDelegate& delegate, AppServices& services)
{
    AppServices* owner = &services;
    // Each word tab gets its own view over the shared tab state; the dictionary, AI and speaker
    // services are common to all.
    delegate.tabContentBuilders().word = [owner](const QSharedPointer<DefinitionTabState>& tab,
                                                 const MainWindowCallbacks& callbacks) -> QWidget* {
        return new DefinitionTabContentView(tab, callbacks, owner->dictionary(), owner->aiConfig(),
                                            owner->aiInsightRoad(), owner->speakers());
    };
    // The day number is taken when the tab is built. A tab created after midnight therefore shows
    // the new day's words, while an existing one keeps its own.
    delegate.tabContentBuilders().explore = [owner](const MainWindowCallbacks& callbacks) -> QWidget* {
        return new LookupTabView(callbacks, exploreStores(*owner),
                                 DailyWords::todaysWords(DailyWords::dayNumber()));
    };
    delegate.tabContentBuilders().preferences = [&delegate, owner]() -> QWidget* {
        // The delegate-facing callbacks come first, then the store and monitor pointers the
        // preferences pane reads and edits.
        PreferencesView::Services preferences = preferencesServices(&delegate);
        preferences.accessibilityMonitor = &owner->reader();
        preferences.triggerManager = &owner->triggers();
        preferences.aiConfig = &owner->aiConfig();
        preferences.cefrSettings = &owner->cefrSettings();
        preferences.watchAutoPopups = &owner->watchAutoPopups();
        preferences.pictureCache = &owner->pictureCache();
        preferences.aiInsightCache = &owner->aiInsightCache();
        preferences.aiRecommendationCache = &owner->aiRecommendationCache();
        preferences.urlOpener = &owner->urlOpener();
        return new PreferencesView(preferences);
    };
    QPointer<AppDelegate> shell(&delegate);
    delegate.tabContentBuilders().watch = [shell, owner](const MainWindowCallbacks& callbacks) -> QWidget* {
        // With the delegate gone there is no window state to read, so no tab is made.
        if (!shell)
            return nullptr;
        MainWindowState& state = shell->mainWindowState();
        // The tab starts with the current full-screen state and follows later flips through the
        // connection below. Without the initial value, a tab built while already full screen would
        // believe it was windowed until the next flip.
        auto* tab = new YouTubeTabView(watchTabServices(*shell, *owner), callbacks,
                                       state.isMainWindowNativeFullScreen());
        QObject::connect(&state, &MainWindowState::isMainWindowNativeFullScreenChanged, tab,
                         &YouTubeTabView::setWindowFullScreen);
        // Every connection uses the tab as its receiver, so all of them drop when the tab is
        // deleted with its window.
        QObject::connect(&owner->journal(), &JournalStorage::entriesChanged, tab,
                         &YouTubeTabView::journalChanged);
        QObject::connect(&owner->cefrSettings(), &CEFRSettingsStore::userLevelChanged, tab,
                         &YouTubeTabView::learnerLevelChanged);
        QObject::connect(&owner->aiConfig(), &AIConfigStore::hasValidConfigChanged, tab,
                         &YouTubeTabView::aiConfigChanged);
        return tab;
    };
}

LookupTabView::Stores AppWiring::exploreStores(AppServices& services)
{
    LookupTabView::Stores stores;
    stores.journal = &services.journal();
    stores.dictionary = &services.dictionary();
    stores.dismissed = &services.dismissedWords();
    stores.dismissedWOTD = &services.dismissedWOTD();
    stores.aiConfig = &services.aiConfig();
    stores.aiRecommendations = &services.aiRecommendations();
    stores.aiRecommendationCache = &services.aiRecommendationCache();
    stores.pictures.service = &services.pictures();
    stores.pictures.cache = &services.pictureCache();
    stores.pictures.creditLinks = &services.urlOpener();
    UnsplashImageService* pictures = &services.pictures();
    // Wraps the single word in a one-element list, because the picture service checks a list of
    // words.
    stores.pictureCheck = [pictures](const QString& word, std::function<void(bool)> answer) {
        pictures->checkImageAvailability({word}, std::move(answer));
    };
    return stores;
}

PreferencesView::Services AppWiring::preferencesServices(AppDelegate* delegate)
{
    PreferencesView::Services services;
    QPointer<AppDelegate> shell(delegate);
    // Does nothing when the delegate is gone or has no lookup road yet.
    services.openAccessibilitySettings = [shell] {
        if (shell && shell->lookupRoad()) {
            shell->lookupRoad()->openAccessibilitySettings();
        }
    };
    services.showWelcomeAgain = [shell] {
        AppDelegate* app = shell.data();
        if (!app) {
            return;
        }
        // The button that runs this lives in the main window: the window is
        // only scheduled for deletion, and the welcome flow comes a turn
        // later, tied to the delegate since the pane goes with the window.
        app->closeMainWindow();
        // Tied to the delegate as context, so the call is dropped if the delegate is destroyed
        // before the next turn of the loop. An example is a quit arriving in between.
        QTimer::singleShot(0, app, [app] { app->showWelcomeFlow(); });
    };
    return services;
}
