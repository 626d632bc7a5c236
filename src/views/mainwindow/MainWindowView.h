#pragma once

#include "shell/MainWindowState.h"
#include "shell/ShellHooks.h"

#include <QPointer>
#include <QWidget>

class AICapsuleButton;
class AISwitch;
class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TabBarButton;

// The main window's content: the tab bar (Explore, one tab per looked-up
// word, Watch, Journal, Preferences, and the AI capsule at the right end)
// over the selected tab's content. It reads and writes the shared
// MainWindowState and keeps only Explore's search text of its own.
//
// The four fixed tabs always stay whole on the bar: the word tabs share what
// room is left, in a row that scrolls sideways, with arrows at its ends while
// some of them are out of sight.
class MainWindowView : public QWidget
{
    Q_OBJECT

public:
    MainWindowView(MainWindowState& state, MainWindowCallbacks callbacks, TabContentBuilders builders,
                   AISwitch& ai, QWidget* parent = nullptr);

    static constexpr QSize minimumWindowSize{700, 500};

    // For tests and the window: the parts on screen.
    QWidget* tabBar() const { return m_tabBar; }
    QList<TabBarButton*> tabButtons() const;
    AICapsuleButton* aiCapsule() const { return m_aiCapsule; }
    QWidget* currentContent() const { return m_content; }
    // The scrolling row of word tabs and its two arrows.
    QScrollArea* tabScroller() const { return m_scroller; }
    QToolButton* scrollBackButton() const { return m_scrollBack; }
    QToolButton* scrollForwardButton() const { return m_scrollForward; }
    const QString& lookupText() const { return m_lookupText; }

    // Explore's search: trims, ignores blank text, empties the search text
    // and opens or selects the word's tab.
    void showLookupInWindow(const QString& text);
    // Puts the keyboard on the selected tab's button; a window not yet
    // active gives it the focus as it becomes active.
    void focusSelectedTab();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTabs();
    void scrollSelectedIntoView();
    void updateScrollCues();
    void fitWordTabTitles();
    void scrollWordTabs(int direction);
    void chainFocusOrder();
    void updateSelection();
    void updateFullScreen();
    void updateAICapsule();
    void showContentForSelection();
    QWidget* buildContent(const TabID& id, const QSharedPointer<DefinitionTabState>& tab);
    TabBarButton* makeFixedTab(const TabID& id);
    MainWindowCallbacks contentCallbacks();

    MainWindowState& m_state;
    MainWindowCallbacks m_callbacks;
    TabContentBuilders m_builders;
    // The AI switch behind the capsule.
    AISwitch& m_ai;
    QString m_lookupText;

    QWidget* m_tabBar = nullptr;
    QWidget* m_divider = nullptr;
    QScrollArea* m_scroller = nullptr;
    QHBoxLayout* m_tabRow = nullptr;
    QHBoxLayout* m_wordRow = nullptr;
    QWidget* m_wordArea = nullptr;
    QToolButton* m_scrollBack = nullptr;
    QToolButton* m_scrollForward = nullptr;
    TabBarButton* m_exploreTab = nullptr;
    QList<QPair<TabID, TabBarButton*>> m_trailingTabs;
    // How wide a word tab's title may be; less than its usual limit when the
    // window leaves little room.
    int m_wordTitleWidth = 240;
    AICapsuleButton* m_aiCapsule = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
    // What the content on screen was built for: the tab kind and, for a word tab, its state.
    std::optional<TabID::Kind> m_contentKind;
    QSharedPointer<DefinitionTabState> m_contentTab;
    QList<QPair<TabID, TabBarButton*>> m_buttons;
};
