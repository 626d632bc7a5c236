#include "AppWiring.h"

#include "AppDelegate.h"
#include "services/DictionaryService.h"
#include "services/JournalStorage.h"
#include "services/NetworkMonitor.h"
#include "views/JournalView.h"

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
}

void AppWiring::wireLookupRoad(AppDelegate&) {}

void AppWiring::wireMenuBarAndWelcome(AppDelegate&) {}

void AppWiring::wireMainWindowTabs(AppDelegate&) {}
