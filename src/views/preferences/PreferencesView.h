#pragma once

#include <QWidget>

#include <functional>

class AIInsightCache;
class AIRecommendationCache;
class WordImageCache;
class AccessibilityMonitor;
class AIConfigStore;
class CEFRSettingsStore;
class QLabel;
class QListWidget;
class ReaderNotice;
class QStackedWidget;
class TriggerManager;
class UrlOpener;
class WatchAutoPopupsStore;

// The Preferences tab: a sidebar of five panes and the selected pane beside
// it. The view keeps no settings of its own: every control writes through the
// app's stores at once, with no apply step. The main window builds a new one
// at each visit, so each starts on General with an empty key field.
class PreferencesView : public QWidget
{
    Q_OBJECT

public:
    // What the panes read and drive; the stores are the app's (none may be null).
    struct Services
    {
        AccessibilityMonitor* accessibilityMonitor = nullptr;
        TriggerManager* triggerManager = nullptr;
        AIConfigStore* aiConfig = nullptr;
        CEFRSettingsStore* cefrSettings = nullptr;
        WatchAutoPopupsStore* watchAutoPopups = nullptr;
        // What the Data pane clears.
        WordImageCache* pictureCache = nullptr;
        AIInsightCache* aiInsightCache = nullptr;
        AIRecommendationCache* aiRecommendationCache = nullptr;
        // Opens the AI provider's key page.
        UrlOpener* urlOpener = nullptr;
        // "Open System Settings": what the welcome flow's button does.
        std::function<void()> openAccessibilitySettings;
        // "Show Welcome Again", after the flag is written: close the main
        // window and open the welcome flow on the next turn of the loop.
        std::function<void()> showWelcomeAgain;
    };

    // In sidebar order.
    enum class Pane
    {
        general,
        watch,
        ai,
        data,
        about
    };

    explicit PreferencesView(Services services, QWidget* parent = nullptr);

    Pane selectedPane() const;
    void selectPane(Pane pane);
    // The content of a pane (inside its scroll area).
    QWidget* paneWidget(Pane pane) const;

    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 520;
    static constexpr int sidebarMinimumWidth = 168;
    static constexpr int sidebarMaximumWidth = 260;
    static constexpr int detailInset = 24;

private:
    QWidget* buildSidebar();
    QWidget* scrolled(QWidget* pane);
    void showSaveState();

    Services m_services;
    QListWidget* m_sidebar = nullptr;
    QStackedWidget* m_panes = nullptr;
    QList<QWidget*> m_paneWidgets;
    QLabel* m_saveFailure = nullptr;
    ReaderNotice* m_saveFailureSaid = nullptr;
};
