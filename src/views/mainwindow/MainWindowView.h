#pragma once

#include "shell/MainWindowState.h"
#include "shell/ShellHooks.h"

#include <QPointer>
#include <QWidget>

class AICapsuleButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class TabBarButton;

// The main window's content: the tab bar (Explore, one tab per looked-up
// word, Watch, Journal, Preferences, and the AI capsule at the right end)
// over the selected tab's content. It reads and writes the shared
// MainWindowState and keeps only Explore's search text of its own.
class MainWindowView : public QWidget
{
    Q_OBJECT

public:
    MainWindowView(MainWindowState& state, MainWindowCallbacks callbacks, TabContentBuilders builders,
                   AIStatusHooks ai, QWidget* parent = nullptr);

    static constexpr QSize minimumWindowSize{700, 500};

    // For tests and the window: the parts on screen.
    QWidget* tabBar() const { return m_tabBar; }
    QList<TabBarButton*> tabButtons() const;
    AICapsuleButton* aiCapsule() const { return m_aiCapsule; }
    QWidget* currentContent() const { return m_content; }
    QScrollArea* tabScroller() const { return m_scroller; }
    const QString& lookupText() const { return m_lookupText; }

    // Explore's search: trims, ignores blank text, empties the search text
    // and opens or selects the word's tab.
    void showLookupInWindow(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTabs();
    void scrollSelectedIntoView();
    void updateSelection();
    void updateFullScreen();
    void updateAICapsule();
    void showContentForSelection();
    QWidget* buildContent(const TabID& id, const QSharedPointer<DefinitionTabState>& tab);
    TabBarButton* addFixedTab(const TabID& id);
    MainWindowCallbacks contentCallbacks();

    MainWindowState& m_state;
    MainWindowCallbacks m_callbacks;
    TabContentBuilders m_builders;
    AIStatusHooks m_ai;
    QString m_lookupText;

    QWidget* m_tabBar = nullptr;
    QWidget* m_divider = nullptr;
    QScrollArea* m_scroller = nullptr;
    QHBoxLayout* m_tabRow = nullptr;
    AICapsuleButton* m_aiCapsule = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
    // What the content on screen was built for: the tab kind and, for a word tab, its state.
    std::optional<TabID::Kind> m_contentKind;
    QSharedPointer<DefinitionTabState> m_contentTab;
    QList<QPair<TabID, TabBarButton*>> m_buttons;
};
