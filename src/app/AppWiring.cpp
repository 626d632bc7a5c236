#include "AppWiring.h"

#include "AppDelegate.h"
#include "CardLookupRoad.h"
#include "DefinitionCardBuilder.h"
#include "services/DictionaryService.h"
#include "services/JournalStorage.h"
#include "services/NetworkMonitor.h"
#include "services/Settings.h"
#include "views/MenuBarView.h"
#include "views/WelcomeFlowView.h"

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
}

void AppWiring::wireLookup(AppDelegate& delegate)
{
    DictionaryService::shared();
    delegate.services().checkDictionaryReachability = [] { NetworkMonitor::shared().checkDictionaryReachability(); };
    delegate.services().isNetworkPathSatisfied = [] { return NetworkMonitor::shared().isPathSatisfied(); };
}

void AppWiring::wireLookupRoad(AppDelegate& delegate)
{
    CardLookupRoad::Parts parts;
    parts.buildCard = DefinitionCardBuilder::build;
    delegate.setLookupRoad(std::make_unique<CardLookupRoad>(delegate, std::move(parts)));
}

void AppWiring::wireMenuBarAndWelcome(AppDelegate& delegate)
{
    delegate.setMenuBarContentBuilder([](const MenuBarActions& actions) -> QWidget* {
        return new MenuBarView(actions, JournalStorage::shared(), DictionaryService::shared());
    });

    delegate.setWelcomeViewBuilder([&delegate](const WelcomeActions& actions) -> QWidget* {
        WelcomeFlowView::Services services;
        services.hasAccessibilityPermission = [&delegate] {
            return !delegate.lookupRoad() || delegate.lookupRoad()->hasAccessibilityPermission();
        };
        services.checkAccessibilityPermission = [](bool) {};
        services.requestPermission = [] {};
        services.startMonitoring = [&delegate] {
            if (delegate.lookupRoad()) {
                delegate.lookupRoad()->startSelectionPoll();
            }
        };
        services.openAccessibilitySettings = [&delegate] {
            if (delegate.lookupRoad()) {
                delegate.lookupRoad()->openAccessibilitySettings();
            }
        };
        services.triggerMethods = {
            {"autoSelect", "Auto on select", "Select text and the definition appears automatically"},
            {"shiftClick", "Shift + Click", "Select text, then hold Shift and click to look it up"},
            {"optionClick", "Alt + Click", "Select text, then hold Alt and click to look it up"},
            {"doubleOption", "Double-tap Alt", "Select text, then quickly press Alt twice to look it up"},
        };
        services.triggerMethod = [] { return Settings::shared().stringValue(SettingsKeys::triggerMethod); };
        services.setTriggerMethod = [](const QString& raw) {
            Settings::shared().setValue(SettingsKeys::triggerMethod, raw);
        };
        return new WelcomeFlowView(actions, services);
    });
}

void AppWiring::wireMainWindowTabs(AppDelegate&) {}
