#include "app/AppWiring.h"

#include "app/AppDelegate.h"
#include "app/CardLookupRoad.h"
#include "app/DefinitionCardBuilder.h"
#include "services/AccessibilityMonitor.h"
#include "services/DictionaryService.h"
#include "services/JournalStorage.h"
#include "services/NetworkMonitor.h"
#include "utilities/Settings.h"
#include "services/TriggerManager.h"
#include "utilities/TriggerMethod.h"
#include "views/journal/JournalView.h"
#include "views/mainwindow/DefinitionTabContentView.h"
#include "views/explore/DailyWords.h"
#include "views/explore/LookupTabView.h"
#include "services/DismissedWOTDStore.h"
#include "services/DismissedWordsStore.h"
#include "services/UnsplashImageService.h"
#include "views/menubar/MenuBarView.h"
#include "views/watch/YouTubeTabView.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "services/AIConfigStore.h"
#include "services/AIInsightRoad.h"
#include "services/AIInsightService.h"
#include "services/watch/CEFRSettingsStore.h"
#include "services/watch/YouTubeCaptionService.h"
#include "services/watch/WordHighlightData.h"

#include <QPointer>
#include <QTimer>

void AppWiring::wireAll(AppDelegate& delegate)
{
    // One insight road for the card, the word tabs and the Watch tab, gone with the delegate.
    auto* aiInsights = new AIInsightRoad(AIConfigStore::shared(), AIInsightService::shared(), &delegate);
    wireJournal(delegate);
    wireLookup(delegate);
    wireLookupRoad(delegate, *aiInsights);
    wireMenuBarAndWelcome(delegate);
    wireMainWindowTabs(delegate, *aiInsights);
}

void AppWiring::wireJournal(AppDelegate& delegate)
{
    // Created now, so its first load runs while the app starts.
    JournalStorage::shared();
    delegate.services().addJournalEntry = [](const WordEntry& entry) {
        return JournalStorage::shared().addEntry(entry);
    };
    delegate.tabContentBuilders().journal = [] { return new JournalView(); };
}

void AppWiring::wireLookup(AppDelegate& delegate)
{
    DictionaryService::shared();
    delegate.services().checkDictionaryReachability = [] { NetworkMonitor::shared().checkDictionaryReachability(); };
    delegate.services().isNetworkPathSatisfied = [] { return NetworkMonitor::shared().isPathSatisfied(); };
    delegate.services().refreshRecentLookups = [] { DictionaryService::shared().refreshRecentLookups(); };
}

void AppWiring::wireLookupRoad(AppDelegate& delegate, AIInsightRoad& aiInsights)
{
    CardLookupRoad::Dependencies deps;
    deps.buildCard = DefinitionCardBuilder::withInsights(aiInsights);
    delegate.setLookupRoad(std::make_unique<CardLookupRoad>(delegate, std::move(deps)));
}

void AppWiring::wireMenuBarAndWelcome(AppDelegate& delegate)
{
    delegate.setMenuBarContentBuilder([](const MenuBarActions& actions) -> QWidget* {
        return new MenuBarView(actions, JournalStorage::shared(), DictionaryService::shared());
    });

    delegate.setWelcomeViewBuilder([&delegate](const WelcomeActions& actions) -> QWidget* {
        auto* view = new WelcomeFlowView(actions, welcomeServices(&delegate));
        QObject::connect(&AccessibilityMonitor::shared(), &AccessibilityMonitor::hasAccessibilityPermissionChanged,
                         view, &WelcomeFlowView::accessibilityPermissionChanged);
        QObject::connect(&TriggerManager::shared(), &TriggerManager::triggerMethodChanged, view,
                         &WelcomeFlowView::triggerMethodChanged);
        return view;
    });
}

namespace {
WatchPageFactory& watchPages()
{
    static WatchPageFactory factory;
    return factory;
}
} // namespace

void AppWiring::setWatchPages(WatchPageFactory factory)
{
    watchPages() = std::move(factory);
}

WatchPopupController::Services AppWiring::watchPopupServices(AIInsightRoad& aiInsights)
{
    WatchPopupController::Services services;
    services.lookup = [](const QString& word, bool record, WatchPopupController::LookupCompletion completion) {
        DictionaryService::shared().lookup(word, record, std::move(completion));
    };
    services.aiInsights = &aiInsights;
    return services;
}

YouTubeTabView::Services AppWiring::watchTabServices(AppDelegate& delegate, AIInsightRoad& aiInsights)
{
    static DesktopUrlOpener urlOpener;
    YouTubeTabView::Services services;
    services.pages = watchPages();
    services.siteBase = Settings::shared().baseUrl(QString::fromLatin1(SettingsKeys::videoSiteBaseURL));
    services.journalEntries = [] { return JournalStorage::shared().entries(); };
    services.extractVideoID = [](const QString& text) { return YouTubeCaptionService::extractVideoID(text); };
    services.fetchCaptions = [](const QString& videoID, YouTubeTabView::CaptionsCompletion completion) {
        // The tab guards itself and matches the answer to its video.
        YouTubeCaptionService::fetchCaptions(videoID, nullptr, std::move(completion));
    };
    services.learnerOrdinal = [] { return CEFRLevels::ordinal(CEFRSettingsStore::shared().userLevel()); };
    services.difficultyOrdinal = [](const QString& token) { return WordHighlightData::shared().difficultyOrdinal(token); };
    services.popup = watchPopupServices(aiInsights);
    services.urlOpener = &urlOpener;
    QPointer<AppDelegate> shell(&delegate);
    services.toggleNativeFullScreen = [shell] {
        if (shell)
            shell->toggleMainWindowNativeFullScreen();
    };
    return services;
}

void AppWiring::wireMainWindowTabs(AppDelegate& delegate, AIInsightRoad& aiInsights)
{
    AIInsightRoad* insights = &aiInsights;
    delegate.tabContentBuilders().word = [insights](const QSharedPointer<DefinitionTabState>& tab,
                                                    const MainWindowCallbacks& callbacks) -> QWidget* {
        return new DefinitionTabContentView(tab, callbacks, DictionaryService::shared(), *insights);
    };
    delegate.tabContentBuilders().explore = [](const MainWindowCallbacks& callbacks) -> QWidget* {
        return new LookupTabView(callbacks, exploreStores(), DailyWords::todaysWords(DailyWords::dayNumber()));
    };
    delegate.tabContentBuilders().preferences = [&delegate]() -> QWidget* {
        return new PreferencesView(preferencesServices(&delegate));
    };
    QPointer<AppDelegate> shell(&delegate);
    delegate.tabContentBuilders().watch = [shell, insights](const MainWindowCallbacks& callbacks) -> QWidget* {
        if (!shell)
            return nullptr;
        MainWindowState& state = shell->mainWindowState();
        auto* tab = new YouTubeTabView(watchTabServices(*shell, *insights), callbacks,
                                       state.isMainWindowNativeFullScreen());
        QObject::connect(&state, &MainWindowState::isMainWindowNativeFullScreenChanged, tab,
                         &YouTubeTabView::setWindowFullScreen);
        QObject::connect(&JournalStorage::shared(), &JournalStorage::entriesChanged, tab,
                         &YouTubeTabView::journalChanged);
        QObject::connect(&CEFRSettingsStore::shared(), &CEFRSettingsStore::userLevelChanged, tab,
                         &YouTubeTabView::learnerLevelChanged);
        QObject::connect(&AIConfigStore::shared(), &AIConfigStore::hasValidConfigChanged, tab,
                         &YouTubeTabView::aiConfigChanged);
        return tab;
    };
}

LookupTabView::Stores AppWiring::exploreStores()
{
    LookupTabView::Stores stores;
    stores.journal = &JournalStorage::shared();
    stores.dictionary = &DictionaryService::shared();
    stores.dismissed = &DismissedWordsStore::shared();
    stores.dismissedWOTD = &DismissedWOTDStore::shared();
    stores.pictureCheck = [](const QString& word, std::function<void(bool)> answer) {
        UnsplashImageService::shared().checkImageAvailability({word}, std::move(answer));
    };
    return stores;
}

PreferencesView::Services AppWiring::preferencesServices(AppDelegate* delegate)
{
    // The stores stay null: the view takes the shared ones.
    PreferencesView::Services services;
    QPointer<AppDelegate> shell(delegate);
    services.openAccessibilitySettings = [shell] {
        if (shell && shell->lookupRoad()) {
            shell->lookupRoad()->openAccessibilitySettings();
        }
    };
    services.showWelcomeAgain = [] {
        AppDelegate* app = AppDelegate::shared();
        if (!app) {
            return;
        }
        // The button that runs this lives in the main window: the window is
        // only scheduled for deletion, and the welcome flow comes a turn
        // later, tied to the delegate since the pane goes with the window.
        app->closeMainWindow();
        QTimer::singleShot(0, app, [app] { app->showWelcomeFlow(); });
    };
    return services;
}

WelcomeFlowView::Services AppWiring::welcomeServices(AppDelegate* delegate)
{
    // The step shows what the monitor holds; read it once now so a flow opened
    // before the selection poll started does not show a stale answer.
    AccessibilityMonitor::shared().checkAccessibilityPermission(false);

    WelcomeFlowView::Services services;
    services.hasAccessibilityPermission = [] { return AccessibilityMonitor::shared().hasAccessibilityPermission(); };
    services.checkAccessibilityPermission = [](bool showPrompt) {
        AccessibilityMonitor::shared().checkAccessibilityPermission(showPrompt);
    };
    services.requestPermission = [] { AccessibilityMonitor::shared().requestPermission(); };
    services.startMonitoring = [] { AccessibilityMonitor::shared().startMonitoring(); };
    services.permissionProblem = [] { return AccessibilityMonitor::shared().permissionProblem(); };
    QPointer<AppDelegate> shell(delegate);
    services.openAccessibilitySettings = [shell] {
        if (shell && shell->lookupRoad()) {
            shell->lookupRoad()->openAccessibilitySettings();
        }
    };
    for (TriggerMethod method : TriggerMethods::allCases()) {
        services.triggerMethods.append({TriggerMethods::storedValue(method), TriggerMethods::displayName(method),
                                        TriggerMethods::detailText(method)});
    }
    services.triggerMethod = [] { return TriggerMethods::storedValue(TriggerManager::shared().triggerMethod()); };
    services.setTriggerMethod = [](const QString& rawValue) {
        if (const auto method = TriggerMethods::fromStoredValue(rawValue)) {
            TriggerManager::shared().setTriggerMethod(*method);
        }
    };
    return services;
}
