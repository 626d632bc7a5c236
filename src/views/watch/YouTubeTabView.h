#pragma once

#include "models/CaptionCue.h"
#include "models/WordEntry.h"
#include "services/watch/YouTubeCaptionService.h"
#include "shell/ShellHooks.h"
#include "views/card/InlineDefinitionView.h"
#include "views/watch/CaptionWords.h"
#include "views/watch/WatchNavigationBar.h"
#include "views/watch/WatchPages.h"
#include "views/watch/WatchPopupController.h"
#include "views/watch/WatchSession.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QShortcut;
class QToolButton;
class SubtitleBar;
class UrlOpener;
class WatchAutoWordCard;
class AIConfigStore;
class Lemmatizer;
class SpeakerFactory;
class WatchAutoPopupsStore;
class WatchDefinitionPanel;

// The main window's Watch tab: browses the video site, plays a chosen video,
// downloads its captions for its own subtitle bar and, in full screen, the
// automatic word cards; a word clicked in the page or the bar opens the
// definition panel over the video. Built afresh each time the tab is shown.
//
// The video itself (its ID, captions, playback and history) is the
// session's; the tab lays out the pages and what lies over them.
//
// Everything over the web page (subtitle bar, loading pill, error card, card,
// panel) is a sibling raised above it and only as large as itself, so clicks
// beside them reach the page.
class YouTubeTabView : public QWidget
{
    Q_OBJECT

public:
    using CaptionsCompletion = WatchSession::CaptionsCompletion;

    struct Services
    {
        WatchPageFactory pages;
        // extractVideoID to journalEntries go to the video session.
        // The video ID of a watch address, short link or bare ID; nothing when there is none.
        std::function<std::optional<QString>(const QString& text)> extractVideoID;
        // Completes once, later, on the main thread.
        std::function<void(const QString& videoID, CaptionsCompletion)> fetchCaptions;
        // The site's base address (scheme, host and any path) for watch addresses.
        QUrl siteBase;
        CaptionWords::OrdinalFunction difficultyOrdinal;
        std::function<int()> learnerOrdinal;
        std::function<QList<WordEntry>()> journalEntries;
        WatchPopupController::Services popup;
        // The window's full screen: on and off at the user's word, off whatever state it is in.
        std::function<void()> toggleNativeFullScreen;
        std::function<void()> leaveNativeFullScreen;
        UrlOpener* urlOpener = nullptr;
        // The AI settings the definition panel's AI section follows (the app's).
        AIConfigStore* aiConfig = nullptr;
        // Whether automatic cards show in full screen; the tab follows its changes.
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
    void refetchCaptionsForWatch(const QString& videoID);
    void leaveWatchPlayerReturnToBrowse();
    void goBack();
    void goForward();
    void reload();
    void handleCueChangeAutoPopup();

    // --- State, for the views and tests -----------------------------------
    const std::optional<QString>& videoID() const { return m_session->videoID(); }
    const QList<CaptionCue>& captions() const { return m_session->captions(); }
    const std::optional<QString>& captionError() const { return m_session->captionError(); }
    bool isLoadingCaptions() const { return m_session->isLoadingCaptions(); }
    double currentTime() const { return m_session->currentTime(); }
    int playbackPulse() const { return m_session->playbackPulse(); }
    bool playerError() const { return m_session->playerError(); }
    // The player page's process ended; Reload brings the video back.
    bool playerStopped() const { return m_session->playerStopped(); }
    // The browse page's process ended; Reload brings the page back.
    bool browseStopped() const { return m_browseStopped; }
    const QString& lastAutoPopupCueSignature() const { return m_session->lastAutoPopupCueSignature(); }
    const std::optional<QString>& watchForwardVideoID() const { return m_session->watchForwardVideoID(); }
    const QSet<QString>& knownJournalWords() const { return m_session->knownJournalWords(); }
    bool backEnabled() const;
    QString backHelp() const;
    bool forwardEnabled() const;
    QString forwardHelp() const;
    bool suppressWebViewAutoHighlight() const { return m_session->suppressWebViewAutoHighlight(); }

    WatchSession& session() const { return *m_session; }
    WatchPopupController& popup() const { return *m_popup; }
    WatchPage* page() const { return m_page; }
    WatchPlayerPage* playerPage() const;
    QWidget* videoRegion() const { return m_region; }
    QWidget* navigationBar() const { return m_navBar; }
    QToolButton* backButton() const;
    QToolButton* forwardButton() const;
    QToolButton* reloadButton() const;
    QWidget* captionErrorRow() const { return m_captionErrorRow; }
    SubtitleBar* subtitleBar() const { return m_subtitleBar; }
    QWidget* loadingPill() const { return m_loadingPill; }
    QWidget* playerErrorCard() const { return m_errorCard; }
    QPushButton* openInBrowserButton() const { return m_openInBrowser; }
    QPushButton* reloadPlayerButton() const { return m_reloadPlayer; }
    // Shown instead of web pages where none can run.
    QWidget* unavailableNotice() const { return m_unavailableNotice; }
    WatchAutoWordCard* autoCard() const { return m_card; }
    WatchDefinitionPanel* definitionPanel() const { return m_panel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildVideoRegion();
    void showBrowsePage();
    void showPlayerPage(const QString& videoID);
    void replacePage(WatchPage* page);
    void releasePages();
    void pushPlayerInputs();
    void onCaptionsChanged();
    void onVideoAreaClicked();
    void onSubtitleWordClicked(const QString& word);
    void onSettingChanged(const QString& key);
    void setAutoPopupsEnabled(bool enabled);
    void pauseVideo();
    void leaveFullScreen();
    void updateChrome();
    void updateNavigation();
    void updateCaptionArea(bool force = false);
    void onPopupChanged(int changes);
    void updatePopupContent();
    void layoutOverlays();
    // Bottom edge for a caption overlay of this height: 40 above the region's
    // bottom, or above the player's own controls where it would cover them.
    int captionOverlayBottom(int height) const;
    void layoutPopup();
    void ensurePanel();
    InlineDefinitionView::Callbacks panelCallbacks();
    bool isFullScreen() const { return m_session->isWindowFullScreen(); }

    Services m_services;
    MainWindowCallbacks m_callbacks;
    WatchSession* m_session = nullptr;
    WatchPopupController* m_popup = nullptr;

    // What the subtitle bar shows now: the cue, the known words and the level it was drawn for.
    int m_barCue = -2;
    quint64 m_barKnownGeneration = 0;
    int m_barLearnerOrdinal = 0;

    // The player's own control bar, as fractions of the page's height (both 0: none in sight).
    double m_controlsTop = 0;
    double m_controlsBottom = 0;

    WatchNavigationBar* m_navBar = nullptr;
    QShortcut* m_leaveKey = nullptr;
    QWidget* m_navDivider = nullptr;
    QWidget* m_captionErrorRow = nullptr;
    QLabel* m_captionErrorText = nullptr;
    QWidget* m_region = nullptr;
    QPointer<WatchPage> m_page;
    QWidget* m_errorCard = nullptr;
    QWidget* m_unavailableNotice = nullptr;
    QLabel* m_errorTitle = nullptr;
    QLabel* m_errorDetail = nullptr;
    QPushButton* m_reloadPlayer = nullptr;
    QPushButton* m_openInBrowser = nullptr;
    SubtitleBar* m_subtitleBar = nullptr;
    QWidget* m_loadingPill = nullptr;
    WatchAutoWordCard* m_card = nullptr;
    WatchDefinitionPanel* m_panel = nullptr;
    // The word of the card on screen, so a card for another word comes in as a new card.
    std::optional<QString> m_cardWord;
    // The card is hidden under its expanded panel, which found no place beside it.
    bool m_cardCovered = false;
    bool m_browseStopped = false;
    bool m_watchingWindow = false;
    bool m_pagesReleased = false;
};
