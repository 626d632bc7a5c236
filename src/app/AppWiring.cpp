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

#include <QPointer>
#include <QTimer>

void AppWiring::wireAll(AppDelegate& delegate)
{
    wireJournal(delegate);
    wireLookup(delegate);
    wireLookupRoad(delegate);
    wireMenuBarAndWelcome(delegate);
    wireMainWindowTabs(delegate);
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

void AppWiring::wireLookupRoad(AppDelegate& delegate)
{
    CardLookupRoad::Dependencies deps;
    deps.buildCard = DefinitionCardBuilder::build;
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

void AppWiring::wireMainWindowTabs(AppDelegate& delegate)
{
    delegate.tabContentBuilders().word = [](const QSharedPointer<DefinitionTabState>& tab,
                                            const MainWindowCallbacks& callbacks) -> QWidget* {
        return new DefinitionTabContentView(tab, callbacks, DictionaryService::shared());
    };
    delegate.tabContentBuilders().explore = [](const MainWindowCallbacks& callbacks) -> QWidget* {
        return new LookupTabView(callbacks, exploreStores(), DailyWords::todaysWords(DailyWords::dayNumber()));
    };
    delegate.tabContentBuilders().preferences = [&delegate]() -> QWidget* {
        return new PreferencesView(preferencesServices(&delegate));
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
