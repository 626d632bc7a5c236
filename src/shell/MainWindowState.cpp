/*
 * Keeps the selected tab and the open word tabs in step. Word tabs are matched ignoring case,
 * while selection compares TabID's exact spelling, so adding and closing select through a stored
 * tab's own word. List changes are signalled before the selection that follows them.
 */
#include "shell/MainWindowState.h"

MainWindowState::MainWindowState(QObject* parent) : QObject(parent) {}

void MainWindowState::setSelectedTabID(const TabID& id)
{
    if (m_selectedTabID == id) {
        return;
    }
    m_selectedTabID = id;
    emit selectedTabIDChanged(m_selectedTabID);
}

QSharedPointer<DefinitionTabState> MainWindowState::definitionTab(const QString& word) const
{
    // Lowercasing both sides makes "Apple" and "apple" one tab; the scan is linear and returns the
    // first match.
    const QString key = word.toLower();
    for (const auto& tab : m_openDefinitionTabs) {
        if (tab->word().toLower() == key) {
            return tab;
        }
    }
    return {};
}

void MainWindowState::setMainWindowNativeFullScreen(bool fullScreen)
{
    if (m_isMainWindowNativeFullScreen == fullScreen) {
        return;
    }
    m_isMainWindowNativeFullScreen = fullScreen;
    emit isMainWindowNativeFullScreenChanged(fullScreen);
}

void MainWindowState::addOrSelectDefinitionTab(const QString& word)
{
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    if (const auto open = definitionTab(trimmed)) {
        // The open tab's own spelling, so the tab bar finds it by exact match.
        setSelectedTabID(TabID::word(open->word()));
        return;
    }
    // Example: " Apple " trims to "Apple"; with no open match a loading tab is appended, the list
    // signal fires, then the new tab is selected.
    m_openDefinitionTabs.append(QSharedPointer<DefinitionTabState>::create(trimmed, true));
    emit openDefinitionTabsChanged();
    setSelectedTabID(TabID::word(trimmed));
}

void MainWindowState::closeDefinitionTab(const QString& word)
{
    const QString key = word.toLower();
    const qsizetype removed = m_openDefinitionTabs.removeIf(
        [&key](const QSharedPointer<DefinitionTabState>& tab) { return tab->word().toLower() == key; });
    if (removed > 0) {
        emit openDefinitionTabsChanged();
    }
    // Checked even when nothing was removed. Example: with tabs "cat" and "dog" and "dog"
    // selected, closing "DOG" selects "cat"; closing the only tab selects main.
    if (m_selectedTabID.isWord() && m_selectedTabID.wordText().toLower() == key) {
        setSelectedTabID(m_openDefinitionTabs.isEmpty() ? TabID::main()
                                                        : TabID::word(m_openDefinitionTabs.last()->word()));
    }
}
