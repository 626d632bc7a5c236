#pragma once

#include "shell/ShellHooks.h"
#include "views/watch/WatchNavigationBar.h"
#include "views/watch/WatchPages.h"
#include "views/watch/WatchPopupController.h"
#include "views/watch/WatchSession.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QShortcut;
class QToolButton;
class AIConfigStore;
class Lemmatizer;
class SpeakerFactory;
class UrlOpener;
class WatchAutoPopupsStore;
class WatchCaptionViews;
class WatchPopupViews;
class WatchVideoArea;

// The main window's Watch tab: browses the video site, plays a chosen video,
// downloads its captions for its own subtitle bar and, in full screen, the
// automatic word cards; a word clicked in the page or the bar opens the
// definition panel over the video. Built afresh each time the tab is shown.
//
// The video itself (its ID, captions, playback and history) is the
// session's, the word popup the controller's and its widgets the popup
// views', the caption error row and subtitle line the caption views'; the
// tab lays out the pages and what lies over them.
//
// The video area holds the page and everything over it.
class YouTubeTabView : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        WatchPageFactory pages;
        // What the video session reads: addresses, captions, levels, the journal.
        WatchSession::Services session;
        // The site's base address (scheme, host and any path) for watch addresses.
        QUrl siteBase;
        WatchPopupController::Services popup;
        // The window's full screen: on and off at the user's word, off whatever state it is in.
        std::function<void()> toggleNativeFullScreen;
        std::function<void()> leaveNativeFullScreen;
        UrlOpener* urlOpener = nullptr;
        // The AI settings the definition panel's AI section follows (the app's).
        AIConfigStore* aiConfig = nullptr;
        // Whether automatic cards show in full screen, and where the card rests; the tab follows its changes.
        WatchAutoPopupsStore* autoPopups = nullptr;
        // The automatic card's headword for a word without an entry (the app's display lemmatiser).
        Lemmatizer* displayLemmatizer = nullptr;
        // Where the definition panel's player comes from (the app's).
        const SpeakerFactory* speakers = nullptr;
    };

    YouTubeTabView(Services services, const MainWindowCallbacks& callbacks, bool isWindowFullScreen,
                   QWidget* parent = nullptr);
    ~YouTubeTabView() override;

    // --- Reactions to the outside (the app connects them) ---------------
    void setWindowFullScreen(bool fullScreen);
    void journalChanged();
    void learnerLevelChanged();
    void aiConfigChanged(bool valid);

    // --- Operations ------------------------------------------------------
    void loadVideo(const QString& text);
    void leaveWatchPlayerReturnToBrowse();
    void goBack();
    void goForward();
    void reload();

    // --- State, for the views and tests -----------------------------------
    // The video, its captions and playback; the popup and its widgets.
    WatchSession& session() const { return *m_session; }
    WatchPopupController& popup() const { return *m_popup; }
    WatchPopupViews& popupViews() const { return *m_popupViews; }
    // The browse page's process ended; Reload brings the page back.
    bool browseStopped() const { return m_browseStopped; }
    bool backEnabled() const;
    QString backHelp() const;
    bool forwardEnabled() const;
    QString forwardHelp() const;

    WatchPage* page() const { return m_page; }
    WatchPlayerPage* playerPage() const;
    WatchVideoArea* videoRegion() const { return m_area; }
    QWidget* navigationBar() const { return m_navBar; }
    QToolButton* backButton() const;
    QToolButton* forwardButton() const;
    QToolButton* reloadButton() const;
    QWidget* captionErrorRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showBrowsePage();
    void showPlayerPage(const QString& videoID);
    void replacePage(WatchPage* page);
    void releasePages();
    void pushPlayerInputs();
    void onCaptionsChanged();
    void setAutoPopupsEnabled(bool enabled);
    void pauseVideo();
    void openInBrowser();
    void toggleFullScreen();
    void leaveFullScreen();
    void updateChrome();
    void updateErrorCard();
    void updateNavigation();
    bool isFullScreen() const { return m_session->isWindowFullScreen(); }

    Services m_services;
    WatchSession* m_session = nullptr;
    WatchPopupController* m_popup = nullptr;
    WatchPopupViews* m_popupViews = nullptr;

    WatchNavigationBar* m_navBar = nullptr;
    QShortcut* m_leaveKey = nullptr;
    QWidget* m_navDivider = nullptr;
    WatchVideoArea* m_area = nullptr;
    std::unique_ptr<WatchCaptionViews> m_captions;
    QPointer<WatchPage> m_page;
    bool m_browseStopped = false;
    bool m_watchingWindow = false;
    bool m_pagesReleased = false;
};
