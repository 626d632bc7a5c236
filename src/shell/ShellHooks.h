#pragma once

#include "models/JournalAddResult.h"
#include "models/JournalDraft.h"

#include <QSharedPointer>
#include <QString>

#include <functional>

class DefinitionTabState;
class QObject;
class RecentLookups;
class QWidget;

// What the menu-bar window can ask of the app. Its view calls these.
struct MenuBarActions
{
    std::function<void()> showJournal;
    std::function<void()> showMainWindow;
    std::function<void()> showPreferences;
    std::function<void(const QString& text)> onLookupWord;
    std::function<void()> onQuit;
};

// What the welcome flow can ask of the app once the user finishes it.
struct WelcomeActions
{
    std::function<void()> onComplete;
    std::function<void()> onOpenJournal;
    // Step 1's first button: the lookup road checks the session again.
    std::function<void()> onOpenAccessibilitySettings;
};

// What the main window hands its tab contents: the journal callback every
// view saves through (it takes the whole draft, word and source tag included,
// and returns what became of the save) and the lookups.
struct MainWindowCallbacks
{
    // Opens or selects the word's tab (the shell's main-window lookup).
    std::function<void(const QString& text)> onLookupWord;
    // Shows the definition card at the pointer.
    std::function<void(const QString& text)> onLookupWordInPopup;
    // Explore's search: trims, ignores blank text, clears the search text and
    // opens or selects the word tab.
    std::function<void(const QString& text)> onLookupInWindow;
    // Explore's search text; it lives in the main window so it survives switching tabs.
    std::function<QString()> lookupText;
    std::function<void(const QString& text)> setLookupText;
    // Reloaded each time the main window comes on screen (the app's dictionary).
    RecentLookups* recentLookups = nullptr;

    // Saves a draft under the source tag it carries (the one its add button
    // stands for) and tells done what became of it once the journal has answered.
    std::function<void(const JournalDraft& draft, JournalAddDone done)> onAddToJournal;
};

// Builders of the main window's tab contents, filled in by the subsystems that
// own them. An empty builder leaves the tab's plain title in its place. Each
// selection of a tab builds its content afresh.
struct TabContentBuilders
{
    std::function<QWidget*(const MainWindowCallbacks&)> explore;
    std::function<QWidget*(const QSharedPointer<DefinitionTabState>&, const MainWindowCallbacks&)> word;
    std::function<QWidget*(const MainWindowCallbacks&)> watch;
    std::function<QWidget*()> journal;
    std::function<QWidget*()> preferences;
};
