#include "AppWiring.h"

#include "AppDelegate.h"

void AppWiring::wireAll(AppDelegate& delegate)
{
    wireJournal(delegate);
    wireLookup(delegate);
    wireLookupRoad(delegate);
    wireMenuBarAndWelcome(delegate);
    wireAI(delegate);
    wireMainWindowTabs(delegate);
}

void AppWiring::wireJournal(AppDelegate&) {}

void AppWiring::wireLookup(AppDelegate&) {}

void AppWiring::wireLookupRoad(AppDelegate&) {}

void AppWiring::wireMenuBarAndWelcome(AppDelegate&) {}

void AppWiring::wireAI(AppDelegate&) {}

void AppWiring::wireMainWindowTabs(AppDelegate&) {}
