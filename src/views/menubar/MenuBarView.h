#pragma once

#include "views/widgets/SymbolName.h"
#include "shell/ShellHooks.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class CountLine;
class DictionaryService;
class JournalStorage;
class KeyboardShortcutView;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The content of the window that drops down from the tray icon: the product
// name with the number of saved words, a search field, the recent lookups,
// Open Journal, Preferences and Quit, and the Ctrl+J / Ctrl+, / Ctrl+Q keys.
// It keeps nothing but the search text; every action is a call of one of the
// actions it is handed or of the dictionary service. The badge and the recent
// rows follow what the journal and the service publish, also while shown.
// (actions.showMainWindow is never called: the host hands it in for its own sake.)
class MenuBarView : public QWidget
{
    Q_OBJECT

public:
    MenuBarView(MenuBarActions actions, JournalStorage& journal, DictionaryService& dictionary,
                QWidget* parent = nullptr);

    // Closes the hosting window; by default hides the top-level window.
    std::function<void()> dismiss;

    static constexpr int fixedWidth = 260;
    static constexpr int focusDelayMs = 100;

protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes the window; Down and Up move through the rows as Tab and Shift+Tab do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSearchField();
    QWidget* menuButton(const QString& objectName, const QString& title, SymbolName icon,
                        const QString& shortcut, std::function<void()> action);
    void journalChanged();
    void recentLookupsChanged();
    void rebuildRecentSection();
    QWidget* makeRecentRow(const QString& word);
    void updateTabOrder();

    void submit();
    void runDismiss();
    void openJournal();
    void openPreferences();
    void quit();

    MenuBarActions m_actions;
    JournalStorage& m_journal;
    DictionaryService& m_dictionary;
    CountLine* m_count = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_clearButton = nullptr;
    QWidget* m_recentSection = nullptr;
    QVBoxLayout* m_recentRows = nullptr;
    QStringList m_shownRecent;
    QList<QWidget*> m_menuRows; // Open Journal, Preferences, Quit
    KeyboardShortcutView* m_shortcuts = nullptr;
};
