#pragma once

#include "models/CaptionCue.h"
#include "models/WordEntry.h"
#include "services/watch/YouTubeCaptionService.h"
#include "shell/ShellHooks.h"
#include "views/card/InlineDefinitionView.h"
#include "views/watch/CaptionWords.h"
#include "views/watch/WatchPages.h"
#include "views/watch/WatchPopupController.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class SubtitleBar;
class UrlOpener;
class WatchAutoWordCard;
class WatchDefinitionPanel;

// The main window's Watch tab: browses the video site, plays a chosen video,
// downloads its captions for its own subtitle bar and, in full screen, the
// automatic word cards; a word clicked in the page or the bar opens the
// definition panel over the video. Built afresh each time the tab is shown.
//
// Everything over the web page (subtitle bar, loading pill, error card, card,
// panel) is a sibling raised above it and only as large as itself, so clicks
// beside them reach the page.
class YouTubeTabView : public QWidget
{
    Q_OBJECT

public:
    using CaptionsCompletion = std::function<void(CaptionFetchResult)>;

    struct Services
    {
        WatchPageFactory pages;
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
        std::function<void()> toggleNativeFullScreen;
        UrlOpener* urlOpener = nullptr;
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
    const std::optional<QString>& videoID() const { return m_videoID; }
    const QList<CaptionCue>& captions() const { return m_captions; }
    const std::optional<QString>& captionError() const { return m_captionError; }
    bool isLoadingCaptions() const { return m_isLoadingCaptions; }
    double currentTime() const { return m_currentTime; }
    int playbackPulse() const { return m_playbackPulse; }
    bool playerError() const { return m_playerError; }
    // The player page's process ended; Reload brings the video back.
    bool playerStopped() const { return m_playerStopped; }
    const QString& lastAutoPopupCueSignature() const { return m_lastAutoPopupCueSignature; }
    const std::optional<QString>& watchForwardVideoID() const { return m_watchForwardVideoID; }
    const QSet<QString>& knownJournalWords() const { return m_known.words(); }
    bool backEnabled() const;
    QString backHelp() const;
    bool forwardEnabled() const;
    QString forwardHelp() const;
    bool suppressWebViewAutoHighlight() const;

    WatchPopupController& popup() const { return *m_popup; }
    WatchPage* page() const { return m_page; }
    WatchPlayerPage* playerPage() const;
    QWidget* videoRegion() const { return m_region; }
    QWidget* navigationBar() const { return m_navBar; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    QToolButton* reloadButton() const { return m_reload; }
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
    void buildNavigationBar();
    void buildVideoRegion();
    void showBrowsePage();
    void showPlayerPage(const QString& videoID);
    void replacePage(WatchPage* page);
    void releasePages();
    void forgetVideo();
    void pushPlayerInputs();
    void onTimeUpdate(double seconds);
    void onCaptionsLoaded(const QList<CaptionCue>& cues);
    void onPlayerSiteChanged(bool onSite);
    void onPlayerStopped();
    void onVideoAreaClicked();
    void onSubtitleWordClicked(const QString& word);
    void onSettingChanged(const QString& key);
    void setAutoPopupsEnabled(bool enabled);
    void pauseVideo();
    void updateChrome();
    void updateNavigation();
    void updateCaptionArea(bool force = false);
    void onPopupChanged(int changes);
    void updatePopupContent();
    void layoutOverlays();
    void layoutPopup();
    void ensurePanel();
    InlineDefinitionView::Callbacks panelCallbacks();
    CaptionWords::Learner learner() const;

    Services m_services;
    MainWindowCallbacks m_callbacks;
    WatchPopupController* m_popup = nullptr;

    std::optional<QString> m_videoID;
    QList<CaptionCue> m_captions;
    std::optional<QString> m_captionError;
    bool m_isLoadingCaptions = false;
    double m_currentTime = 0;
    int m_playbackPulse = 0;
    bool m_playerError = false;
    // The player's page is on the video site (its reports count).
    bool m_playerOnSite = true;
    bool m_playerStopped = false;
    QString m_lastAutoPopupCueSignature;
    std::optional<QString> m_watchForwardVideoID;
    bool m_fullScreen = false;
    bool m_autoPopupsEnabled = true;
    // Bumped whenever the video changes, so a late caption download for an
    // earlier video is dropped.
    quint64 m_videoGeneration = 0;

    CaptionWords::KnownWordSet m_known;
    int m_learnerOrdinal = 3;
    // What the subtitle bar shows now: the cue, the known words and the level it was drawn for.
    int m_barCue = -2;
    quint64 m_knownGeneration = 0;
    quint64 m_barKnownGeneration = 0;
    int m_barLearnerOrdinal = 0;

    QWidget* m_navBar = nullptr;
    QWidget* m_navDivider = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_reload = nullptr;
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
    bool m_watchingWindow = false;
    bool m_pagesReleased = false;
};
