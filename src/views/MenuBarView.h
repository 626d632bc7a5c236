#pragma once

#include "SymbolName.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class CountBadge;
class KeyboardShortcutView;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The content of the window that drops down from the tray icon: the product
// name with the number of saved words, a search field, the recent lookups,
// Open Journal, Preferences and Quit, and the Ctrl+J / Ctrl+, / Ctrl+Q keys.
// It keeps nothing but the search text; every action is a call of one of the
// actions it is handed or of the dictionary service behind its sources.
class MenuBarView : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> showJournal;
        std::function<void()> showMainWindow; // handed in for the host's sake; the view never calls it
        std::function<void()> showPreferences;
        std::function<void(const QString& text)> onLookupWord;
        std::function<void()> onQuit;
    };

    // What the view shows of the journal and the dictionary service, and the
    // two requests it makes of the service. The host calls journalChanged()
    // and recentLookupsChanged() when they publish.
    struct Sources
    {
        std::function<qlonglong()> journalCount;
        std::function<QStringList()> recentLookups;
        std::function<void()> refreshRecentLookups;
        std::function<void(const QString& word)> removeFromRecentLookups;
    };

    MenuBarView(Actions actions, Sources sources, QWidget* parent = nullptr);

    // Closes the hosting window; by default hides the top-level window.
    std::function<void()> dismiss;

    static constexpr int fixedWidth = 260;
    static constexpr int focusDelayMs = 100;

public slots:
    void journalChanged();
    void recentLookupsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSearchField();
    QWidget* menuButton(const QString& objectName, const QString& title, SymbolName icon,
                        const QString& shortcut, std::function<void()> action);
    void rebuildRecentSection();

    void submit();
    void runDismiss();
    void openJournal();
    void openPreferences();
    void quit();

    Actions m_actions;
    Sources m_sources;
    CountBadge* m_badge = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_clearButton = nullptr;
    QWidget* m_recentSection = nullptr;
    QVBoxLayout* m_recentRows = nullptr;
    QStringList m_shownRecent;
    KeyboardShortcutView* m_shortcuts = nullptr;
};
