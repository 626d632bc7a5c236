#pragma once

#include "shell/DefinitionTabState.h"
#include "shell/TabID.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>

// The main window's model: the selected tab, the open word tabs and whether
// the window is full screen. The app delegate owns the one instance for the
// life of the process, so a main window built again shows the same tabs.
// Main thread only.
class MainWindowState : public QObject
{
    Q_OBJECT

public:
    explicit MainWindowState(QObject* parent = nullptr);

    const TabID& selectedTabID() const { return m_selectedTabID; }
    void setSelectedTabID(const TabID& id);

    // In the order they were opened. Shared, so a view that still shows a
    // closed tab keeps its state alive until it lets go.
    const QList<QSharedPointer<DefinitionTabState>>& openDefinitionTabs() const { return m_openDefinitionTabs; }
    // The first open tab whose word matches ignoring case, or null.
    QSharedPointer<DefinitionTabState> definitionTab(const QString& word) const;

    bool isMainWindowNativeFullScreen() const { return m_isMainWindowNativeFullScreen; }
    void setMainWindowNativeFullScreen(bool fullScreen);

    // Trims the word; selects the open tab with the same word ignoring case
    // (by that tab's own spelling) or appends a new loading tab and selects it.
    void addOrSelectDefinitionTab(const QString& word);
    // Closes every tab of the word ignoring case (the word is not trimmed); a
    // closed selected tab passes the selection to the last remaining word tab,
    // else to Explore.
    void closeDefinitionTab(const QString& word);

signals:
    void selectedTabIDChanged(const TabID& id);
    void openDefinitionTabsChanged();
    void isMainWindowNativeFullScreenChanged(bool fullScreen);

private:
    TabID m_selectedTabID = TabID::main();
    QList<QSharedPointer<DefinitionTabState>> m_openDefinitionTabs;
    bool m_isMainWindowNativeFullScreen = false;
};
