/*
 * Builds the Watch tab and connects the session, popup controller, popup views and caption views
 * to whichever page the video area shows: the browse page at first, then a new player page for
 * each loaded video. Pages come from the page factory and pass through replacePage, which deletes
 * and disconnects the old one, so whatever a page reports reaches the rest only through this
 * class's connections. Outside changes update the session and popup, then pushPlayerInputs copies
 * the learner state into the player page and updateChrome redraws the bar, background, error card
 * and subtitle line. Closing the window releases the pages; showing it again rebuilds the browse
 * page.
 */
#include "views/watch/YouTubeTabView.h"

#include "platform/UrlOpener.h"
#include "services/watch/VideoSiteAddresses.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchCaptionViews.h"
#include "views/watch/WatchNavigationBar.h"
#include "views/watch/WatchPopupViews.h"
#include "views/watch/WatchVideoArea.h"
#include "views/widgets/Divider.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Anchor for the popup of a word clicked in the subtitle bar: centred across and 78% down, in the
// same fractional form that the page's own word clicks carry.
constexpr QPointF subtitleAnchor{0.5, 0.78};
} // namespace

YouTubeTabView::YouTubeTabView(Services services, const MainWindowCallbacks& callbacks,
                               bool isWindowFullScreen, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("watchTab"));
    setAutoFillBackground(true);
    // Read once so the session and the popup start out agreeing; later changes arrive through
    // setAutoPopupsEnabled, which compares against the session's copy.
    const bool autoPopupsEnabled = m_services.autoPopups->isEnabled();
    m_session = new WatchSession(std::move(m_services.session), isWindowFullScreen, autoPopupsEnabled, this);
    m_popup = new WatchPopupController(m_services.popup, this);
    m_popup->setAISettleDelayMs(WatchPopupController::tabAISettleDelayMs);
    m_popup->setWindowFullScreen(isWindowFullScreen);
    m_popup->setAutoPopupsEnabled(autoPopupsEnabled);
    connect(m_popup, &WatchPopupController::pauseRequested, this, &YouTubeTabView::pauseVideo);
    connect(m_session, &WatchSession::captionsChanged, this, &YouTubeTabView::onCaptionsChanged);
    // Automatic cards pass true as the last argument, where clicked words from the page or the bar
    // pass false.
    connect(m_session, &WatchSession::autoCardWanted, m_popup,
            [this](const QString& word, QPointF anchor) { m_popup->lookupWordInPopup(word, anchor, true); });
    connect(m_session, &WatchSession::autoCardWithdrawn, m_popup,
            &WatchPopupController::dismissAutoCaptionPopupOnly);
    connect(m_services.autoPopups, &WatchAutoPopupsStore::enabledChanged, this,
            &YouTubeTabView::setAutoPopupsEnabled);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_navBar = new WatchNavigationBar;
    connect(m_navBar->backButton(), &QToolButton::clicked, this, &YouTubeTabView::goBack);
    connect(m_navBar->forwardButton(), &QToolButton::clicked, this, &YouTubeTabView::goForward);
    connect(m_navBar->reloadButton(), &QToolButton::clicked, this, &YouTubeTabView::reload);
    column->addWidget(m_navBar);
    m_navDivider = new Divider;
    column->addWidget(m_navDivider);

    // The area gets the factory's unavailable reason; while that reason is non-empty, loadVideo
    // loads nothing at all.
    m_area = new WatchVideoArea(m_services.pages.unavailableReason);
    m_captions = std::make_unique<WatchCaptionViews>(*m_session, *m_area);
    // The caption error row sits between the divider and the video area, above the picture.
    column->addWidget(m_captions->errorRow());
    connect(m_area->reloadButton(), &QPushButton::clicked, this, &YouTubeTabView::reload);
    connect(m_area->openInBrowserButton(), &QPushButton::clicked, this, &YouTubeTabView::openInBrowser);
    // The video is paused before the popup opens, so playback does not run on under the
    // definition.
    connect(m_area->subtitleBar(), &SubtitleBar::wordClicked, this, [this](const QString& word) {
        pauseVideo();
        m_popup->lookupWordInPopup(word, subtitleAnchor, false);
    });
    // Stretch 1 gives the area all the height that the bar, the divider and the error row leave.
    column->addWidget(m_area, 1);
    m_popupViews =
        new WatchPopupViews(*m_popup, *m_services.autoPopups, *m_services.aiConfig, *m_services.displayLemmatizer,
                            *m_services.speakers, callbacks, m_area, this);
    connect(m_area, &WatchVideoArea::laidOut, m_popupViews, &WatchPopupViews::layout);

    // Wherever the focus is while the tab is shown, the web page included, and
    // whatever the page does with its keys: F11 switches full screen, Escape leaves it.
    auto* toggleKey = new QShortcut(QKeySequence(Qt::Key_F11), this);
    // A window-wide shortcut fires while any widget of the window has focus, the web view
    // included, so the page cannot swallow the key.
    toggleKey->setContext(Qt::WindowShortcut);
    connect(toggleKey, &QShortcut::activated, this, &YouTubeTabView::toggleFullScreen);
    m_leaveKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_leaveKey->setContext(Qt::WindowShortcut);
    // Escape is live only in full screen, and setWindowFullScreen keeps it in step; outside full
    // screen the key goes to the focused widget as usual.
    m_leaveKey->setEnabled(isWindowFullScreen);
    connect(m_leaveKey, &QShortcut::activated, this, &YouTubeTabView::leaveFullScreen);

    // The tab always opens on the browse page; updateChrome then fits the bar, background and
    // error card to that state.
    showBrowsePage();
    updateChrome();
}

YouTubeTabView::~YouTubeTabView() = default;

QToolButton* YouTubeTabView::backButton() const
{
    return m_navBar->backButton();
}

QToolButton* YouTubeTabView::forwardButton() const
{
    return m_navBar->forwardButton();
}

QToolButton* YouTubeTabView::reloadButton() const
{
    return m_navBar->reloadButton();
}

QWidget* YouTubeTabView::captionErrorRow() const
{
    return m_captions->errorRow();
}

bool YouTubeTabView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the tab's own top-level window is watched, and only once showEvent has installed this
    // filter.
    if (m_watchingWindow && watched == window()) {
        // Closing the main window only hides it: a page left alive would play on
        // with no window. Minimising keeps playing.
        if (event->type() == QEvent::Close)
            releasePages();
        else if (event->type() == QEvent::Show && m_pagesReleased)
            showBrowsePage();
    }
    return QWidget::eventFilter(watched, event);
}

void YouTubeTabView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A tab that is itself the top-level window has no separate window to watch; the flag keeps
    // the filter from being installed on every show.
    if (!m_watchingWindow && window() != this) {
        window()->installEventFilter(this);
        m_watchingWindow = true;
    }
    m_area->layoutOverlays();
}

void YouTubeTabView::releasePages()
{
    m_popup->closeAll();
    m_session->release();
    replacePage(nullptr);
    // Set after replacePage, which clears the flag for any page, nullptr included.
    m_pagesReleased = true;
    updateChrome();
}

void YouTubeTabView::replacePage(WatchPage* page)
{
    // m_page is a QPointer, so a page destroyed elsewhere reads as null here and is skipped.
    if (m_page) {
        m_page->hide();
        // Gone at once, so its sound stops now and nothing it reports arrives later.
        m_page->disconnect(this);
        // Deleted at once rather than later, so no queued signal of the old page reaches the new
        // state.
        delete m_page.data();
    }
    m_page = page;
    m_area->setPage(page);
    if (page)
        connect(page, &WatchPage::navigationChanged, this, &YouTubeTabView::updateNavigation);
    // Every replacement clears both flags; releasePages sets the released flag again right after.
    m_pagesReleased = false;
    m_browseStopped = false;
    // The buttons show the new page's history at once; later changes arrive through
    // navigationChanged.
    updateNavigation();
}

void YouTubeTabView::showBrowsePage()
{
    // Without a browse factory the area shows no page.
    if (!m_services.pages.makeBrowsePage) {
        replacePage(nullptr);
        return;
    }
    // The page holds this callback; the guard turns a call after the tab is gone into nothing.
    QPointer<YouTubeTabView> self(this);
    WatchPage* page = m_services.pages.makeBrowsePage([self](const QString& videoID) {
        if (self)
            self->loadVideo(
                VideoSiteAddresses::watchPage(self->m_services.siteBase, videoID, false).toString());
    });
    replacePage(page);
    // A factory that returns no page leaves nothing to connect.
    if (!page)
        return;
    // The browse page's stop is kept in m_browseStopped, which updateErrorCard turns into the
    // stopped-page card.
    connect(page, &WatchPage::pageStopped, this, [this] {
        m_browseStopped = true;
        updateChrome();
    });
    connect(page, &WatchPage::pageResumed, this, [this] {
        m_browseStopped = false;
        updateChrome();
    });
}

void YouTubeTabView::showPlayerPage(const QString& videoID)
{
    // A missing player factory empties the area, just as a factory returning null does.
    WatchPlayerPage* player =
        m_services.pages.makePlayerPage ? m_services.pages.makePlayerPage(videoID) : nullptr;
    replacePage(player);
    if (!player)
        return;
    connect(player, &WatchPlayerPage::controlsMoved, m_area, &WatchVideoArea::setPlayerControls);
    // The session advances first, so showCue draws the line for the new time.
    connect(player, &WatchPlayerPage::timeUpdate, this, [this](double seconds) {
        m_session->timeUpdate(seconds);
        m_captions->showCue();
    });
    connect(player, &WatchPlayerPage::playerError, this, [this] {
        m_session->pageFailed();
        updateChrome();
    });
    connect(player, &WatchPage::pageStopped, this, [this] {
        m_session->pageStopped();
        updateChrome();
    });
    // Back, Forward or a link after a stop bring a working page: the card goes.
    connect(player, &WatchPage::pageResumed, this, [this] {
        // A resume only matters after the session recorded a stop; otherwise nothing changes.
        if (!m_session->player().stopped)
            return;
        m_session->restartAfterStop();
        updateChrome();
    });
    // Everything the page reports arrives through the tab, so replacePage's disconnect silences all of it.
    connect(player, &WatchPlayerPage::captionsLoaded, this,
            [this](const QList<CaptionCue>& cues) { m_session->pageCaptionsLoaded(cues); });
    connect(player, &WatchPlayerPage::wordClicked, this,
            [this](const QString& word, QPointF point) { m_popup->lookupWordInPopup(word, point, false); });
    // The controller asks for the pause when it closed something.
    connect(player, &WatchPlayerPage::videoAreaClicked, this, [this] { m_popup->closeForVideoAreaClick(); });
    connect(player, &WatchPlayerPage::toggleNativeFullScreen, this, &YouTubeTabView::toggleFullScreen);
    connect(player, &WatchPlayerPage::autoHighlightedWord, this,
            [this](const QString& word, QPointF point) { m_session->pageProposedWord(word, point); });
    connect(player, &WatchPlayerPage::siteChanged, this, [this](bool onSite) {
        m_session->setPlayerOnSite(onSite);
        // Full screen shows the site's player; another host's page is never shown so.
        if (!onSite)
            leaveFullScreen();
        // The subtitle line is redrawn for the new host, since the session now knows whether the
        // player is on the site.
        m_captions->showCue(true);
    });
    // Another video in the same player: the session downloads its captions
    // (and says so); a page without a video only hides the line.
    connect(player, &WatchPlayerPage::videoShown, this, [this](const QString& shownID) {
        m_session->playerShowsVideo(shownID);
        updateChrome();
    });
    // loadVideo opens the session before calling this, so playerPage() already finds the video and
    // the new page gets known words, level, suppression and full screen before it plays.
    pushPlayerInputs();
}

WatchPlayerPage* YouTubeTabView::playerPage() const
{
    // Null on the browse page, since the cast fails, and whenever the session holds no video.
    return m_session->videoID() ? qobject_cast<WatchPlayerPage*>(m_page.data()) : nullptr;
}

void YouTubeTabView::pushPlayerInputs()
{
    WatchPlayerPage* player = playerPage();
    if (!player)
        return;
    player->setKnownWords(m_session->learner().knownWords());
    player->setLearnerOrdinal(m_session->learner().ordinal());
    player->setSuppressAutoHighlight(m_session->suppressWebViewAutoHighlight());
    player->setWindowFullScreen(isFullScreen());
}

void YouTubeTabView::openInBrowser()
{
    const std::optional<QString>& videoID = m_session->videoID();
    // Without a video or an opener the button does nothing.
    if (!videoID || !m_services.urlOpener)
        return;
    const QUrl address = VideoSiteAddresses::watchPage(m_services.siteBase, *videoID, false);
    // An address that comes out invalid is not opened.
    if (address.isValid())
        m_services.urlOpener->open(address);
}

void YouTubeTabView::pauseVideo()
{
    if (WatchPlayerPage* player = playerPage())
        player->pause();
}

// --- Loading and leaving --------------------------------------------------

void YouTubeTabView::loadVideo(const QString& text)
{
    // While pages are unavailable nothing loads, and the session is not even asked.
    if (!m_services.pages.unavailableReason.isEmpty())
        return;
    // An empty result keeps the current page and popups; the chrome is redrawn either way.
    const std::optional<QString> id = m_session->open(text);
    if (id) {
        // A new player for every video.
        m_popup->closeAll();
        showPlayerPage(*id);
    }
    updateChrome();
    // Captions are fetched only once the player page exists and the chrome is drawn; their arrival
    // comes back through onCaptionsChanged.
    if (id)
        m_session->downloadCaptions();
}

void YouTubeTabView::onCaptionsChanged()
{
    pushPlayerInputs();
    updateChrome();
}

void YouTubeTabView::leaveWatchPlayerReturnToBrowse()
{
    m_popup->closeAll();
    m_session->leaveForBrowse();
    showBrowsePage();
    updateChrome();
}

// --- Navigation -----------------------------------------------------------

bool YouTubeTabView::backEnabled() const
{
    // With a video open, Back stays enabled even when the page has no history, because goBack then
    // returns to browsing.
    return (m_page && m_page->canGoBack()) || m_session->videoID();
}

// A player page with no history of its own reads "Back to YouTube home"; anything else reads
// "Back".
QString YouTubeTabView::backHelp() const
{
    if (m_page && m_page->canGoBack())
        return QStringLiteral("Back");
    return m_session->videoID() ? QStringLiteral("Back to YouTube home") : QStringLiteral("Back");
}

bool YouTubeTabView::forwardEnabled() const
{
    // Outside the player, the session's remembered video lets Forward reopen it when the page
    // itself has nowhere to go.
    return (m_page && m_page->canGoForward()) || (!m_session->videoID() && m_session->watchForwardVideoID());
}

QString YouTubeTabView::forwardHelp() const
{
    if ((m_page && m_page->canGoForward()) || m_session->videoID())
        return QStringLiteral("Forward");
    return m_session->watchForwardVideoID() ? QStringLiteral("Forward to video") : QStringLiteral("Forward");
}

void YouTubeTabView::goBack()
{
    // Back always leads somewhere: where the player's page goes nowhere, the
    // player is left for the site's home page.
    if (m_page && m_page->canGoBack() && m_page->goBack())
        return;
    if (m_session->videoID())
        leaveWatchPlayerReturnToBrowse();
}

void YouTubeTabView::goForward()
{
    // Page history wins; otherwise takeForwardVideo hands over the remembered video, which is
    // loaded through the usual loadVideo path.
    if (m_page && m_page->canGoForward())
        m_page->goForward();
    else if (const std::optional<QString> id = m_session->takeForwardVideo())
        loadVideo(VideoSiteAddresses::watchPage(m_services.siteBase, *id, false).toString());
}

void YouTubeTabView::reload()
{
    // Both stop states are cleared before the reload, so the error card goes at once rather than
    // on the next report.
    if (m_session->player().stopped) {
        m_session->restartAfterStop();
        updateChrome();
    }
    if (m_browseStopped) {
        m_browseStopped = false;
        updateChrome();
    }
    if (m_page)
        m_page->reload();
}

void YouTubeTabView::updateNavigation()
{
    m_navBar->setState(backEnabled(), backHelp(), forwardEnabled(), forwardHelp());
}

// --- Outside changes --------------------------------------------------------

void YouTubeTabView::toggleFullScreen()
{
    // Without the callback the key and the page's request do nothing.
    if (m_services.toggleNativeFullScreen)
        m_services.toggleNativeFullScreen();
}

void YouTubeTabView::leaveFullScreen()
{
    // Only asked while the session counts the window as full screen.
    if (isFullScreen() && m_services.leaveNativeFullScreen)
        m_services.leaveNativeFullScreen();
}

void YouTubeTabView::setWindowFullScreen(bool fullScreen)
{
    // Escape is set before the early return, so it follows the window even when the session
    // already agrees.
    m_leaveKey->setEnabled(fullScreen);
    // A repeated report of the same state changes nothing more.
    if (fullScreen == isFullScreen())
        return;
    m_popup->setWindowFullScreen(fullScreen);
    m_popupViews->dropPanel();
    // Out of full screen the card goes; into it, a video without captions tries once more.
    m_session->setWindowFullScreen(fullScreen);
    pushPlayerInputs();
    updateChrome();
    m_popupViews->redraw(WatchPopupController::content | WatchPopupController::layout);
}

void YouTubeTabView::journalChanged()
{
    // The learner reports whether the journal changed anything it holds; if not, the page and the
    // line are left alone.
    if (!m_session->learner().journalChanged())
        return;
    pushPlayerInputs();
    m_captions->showCue();
}

void YouTubeTabView::learnerLevelChanged()
{
    if (!m_session->learner().levelChanged())
        return;
    pushPlayerInputs();
    m_captions->showCue();
}

void YouTubeTabView::aiConfigChanged(bool valid)
{
    m_popup->aiConfigChanged(valid);
}

void YouTubeTabView::setAutoPopupsEnabled(bool enabled)
{
    // The store may report the value the session already has; only a real change is passed on.
    if (enabled == m_session->autoPopupsEnabled())
        return;
    m_popup->setAutoPopupsEnabled(enabled);
    m_session->setAutoPopupsEnabled(enabled);
    pushPlayerInputs();
}

// --- Drawing ----------------------------------------------------------------

void YouTubeTabView::updateChrome()
{
    const WatchSession& session = *m_session;
    // Only a video in full screen hides the bar and the divider and turns the background black;
    // the browse page keeps its chrome.
    const bool fullScreenPlayer = session.videoID() && session.isWindowFullScreen();
    m_navBar->setVisible(!fullScreenPlayer);
    m_navDivider->setVisible(!fullScreenPlayer);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
                     fullScreenPlayer ? QColor(Qt::black) : QApplication::palette().color(QPalette::Window));
    setPalette(palette);
    m_area->setPalette(palette);
    m_captions->showError();
    updateErrorCard();
    updateNavigation();
    m_captions->showCue(true);
}

void YouTubeTabView::updateErrorCard()
{
    using Problem = WatchVideoArea::Problem;
    const WatchSession& session = *m_session;
    // Error card choice: no video shows the stopped-page card after a browse stop, else none; with
    // a video, a stop wins over an error, and an error shows the refused card.
    if (!session.videoID())
        m_area->showProblem(m_browseStopped ? Problem::pageStopped : Problem::none);
    else if (session.player().stopped)
        m_area->showProblem(Problem::videoStopped);
    else
        m_area->showProblem(session.player().error ? Problem::videoRefused : Problem::none);
}
