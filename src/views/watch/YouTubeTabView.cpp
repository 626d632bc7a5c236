#include "views/watch/YouTubeTabView.h"

#include "platform/UrlOpener.h"
#include "services/watch/VideoSiteAddresses.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "utilities/AppColors.h"
#include "utilities/Settings.h"
#include "views/card/DefinitionStyle.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchAutoWordCard.h"
#include "views/watch/WatchDefinitionPanel.h"
#include "views/watch/WatchNavigationBar.h"
#include "views/watch/WatchPopupGeometry.h"
#include "views/watch/WatchTransitions.h"
#include "views/widgets/ActivitySpinner.h"
#include "views/widgets/Divider.h"
#include "views/widgets/RoundedBox.h"
#include "views/widgets/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace G = WatchPopupGeometry;

namespace {
constexpr QPointF subtitleAnchor{0.5, 0.78};
// The card comes in on a soft spring (about 0.58 s) and leaves over 0.52 s;
// the panel closes over 0.18 s, or 0.2 s back into its card.
constexpr int cardEnterMs = 450;
constexpr int cardLeaveMs = 520;
constexpr int panelEnterMs = 250;
constexpr int panelLeaveMs = 200;
constexpr int manualLeaveMs = 180;

// A rounded, translucent box drawn behind its children.
RoundedBox* roundedPanel(QColor fill, double radius, QWidget* parent)
{
    auto* panel = new RoundedBox(parent);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setFill(fill);
    panel->setRadius(radius);
    return panel;
}

// Where the automatic card sits before a drag: the place the user last left it.
QPointF storedAutoCardBase(QSizeF layer, QSizeF size)
{
    const Settings& settings = Settings::shared();
    return G::resolvedAutoCardBaseCentre(
        layer, size, settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterX)),
        settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterY)));
}

// The player's error card and the notice where no page can run: a grey card
// with a warning sign above what it says.
RoundedBox* warningCard(QWidget* parent, const QString& name, QVBoxLayout** layout)
{
    auto* panel = roundedPanel(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.25f), 12, parent);
    panel->setObjectName(name);
    panel->setMaximumWidth(420);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* icon = new QLabel;
    Symbols::apply(icon, "exclamationmark.triangle.fill"_sym, 32, DefinitionStyle::orange());
    column->addWidget(icon, 0, Qt::AlignHCenter);
    *layout = column;
    return panel;
}
} // namespace

YouTubeTabView::YouTubeTabView(Services services, const MainWindowCallbacks& callbacks,
                               bool isWindowFullScreen, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_callbacks(callbacks)
{
    setObjectName(QStringLiteral("watchTab"));
    setAutoFillBackground(true);
    const bool autoPopupsEnabled = m_services.autoPopups->isEnabled();
    WatchSession::Services session;
    session.extractVideoID = std::move(m_services.extractVideoID);
    session.fetchCaptions = std::move(m_services.fetchCaptions);
    session.difficultyOrdinal = std::move(m_services.difficultyOrdinal);
    session.learnerOrdinal = std::move(m_services.learnerOrdinal);
    session.journalEntries = std::move(m_services.journalEntries);
    m_session = new WatchSession(std::move(session), isWindowFullScreen, autoPopupsEnabled, this);
    m_popup = new WatchPopupController(m_services.popup, this);
    m_popup->setAISettleDelayMs(WatchPopupController::tabAISettleDelayMs);
    m_popup->setWindowFullScreen(isWindowFullScreen);
    m_popup->setAutoPopupsEnabled(autoPopupsEnabled);
    connect(m_popup, &WatchPopupController::changed, this, &YouTubeTabView::onPopupChanged);
    connect(m_popup, &WatchPopupController::pauseRequested, this, &YouTubeTabView::pauseVideo);
    connect(m_session, &WatchSession::captionsChanged, this, &YouTubeTabView::onCaptionsChanged);
    connect(m_session, &WatchSession::autoCardWanted, m_popup, [this](const QString& word, QPointF anchor) {
        m_popup->lookupWordInPopup(word, anchor, true);
    });
    connect(m_session, &WatchSession::autoCardWithdrawn, m_popup,
            &WatchPopupController::dismissAutoCaptionPopupOnly);
    connect(&Settings::shared(), &Settings::changed, this, &YouTubeTabView::onSettingChanged);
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

    m_captionErrorRow = new QWidget;
    m_captionErrorRow->setObjectName(QStringLiteral("captionErrorRow"));
    auto* errorRow = new QHBoxLayout(m_captionErrorRow);
    errorRow->setContentsMargins(16, 0, 16, 8);
    errorRow->setSpacing(8);
    auto* errorIcon = new QLabel;
    Symbols::apply(errorIcon, "exclamationmark.triangle.fill"_sym, 12, DefinitionStyle::orange());
    errorRow->addWidget(errorIcon);
    m_captionErrorText =
        DefinitionStyle::plainLabel(QString(), DefinitionStyle::font(12), DefinitionStyle::secondary());
    m_captionErrorText->setObjectName(QStringLiteral("captionErrorText"));
    errorRow->addWidget(m_captionErrorText, 1);
    m_captionErrorRow->hide();
    column->addWidget(m_captionErrorRow);

    buildVideoRegion();
    column->addWidget(m_region, 1);

    // Wherever the focus is while the tab is shown, the web page included, and
    // whatever the page does with its keys: F11 switches full screen, Escape leaves it.
    auto* toggleKey = new QShortcut(QKeySequence(Qt::Key_F11), this);
    toggleKey->setContext(Qt::WindowShortcut);
    connect(toggleKey, &QShortcut::activated, this, [this] {
        if (m_services.toggleNativeFullScreen)
            m_services.toggleNativeFullScreen();
    });
    m_leaveKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_leaveKey->setContext(Qt::WindowShortcut);
    m_leaveKey->setEnabled(isWindowFullScreen);
    connect(m_leaveKey, &QShortcut::activated, this, &YouTubeTabView::leaveFullScreen);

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

void YouTubeTabView::buildVideoRegion()
{
    m_region = new QWidget;
    m_region->setObjectName(QStringLiteral("videoRegion"));
    m_region->setAutoFillBackground(true);
    m_region->installEventFilter(this);

    QVBoxLayout* card = nullptr;
    m_errorCard = warningCard(m_region, QStringLiteral("playerErrorCard"), &card);
    m_errorTitle = DefinitionStyle::plainLabel(QString(), DefinitionStyle::font(14, QFont::Medium),
                                               DefinitionStyle::primary());
    m_errorTitle->setObjectName(QStringLiteral("playerErrorTitle"));
    card->addWidget(m_errorTitle, 0, Qt::AlignHCenter);
    m_errorDetail = DefinitionStyle::plainLabel(QString(), DefinitionStyle::font(12), DefinitionStyle::secondary(), true);
    m_errorDetail->setObjectName(QStringLiteral("playerErrorDetail"));
    m_errorDetail->setAlignment(Qt::AlignHCenter);
    card->addWidget(m_errorDetail);
    const QString buttonStyle = QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                               "border-radius: 6px; padding: 6px 14px; }")
                                    .arg(AppColors::accent().toQColor().name());
    m_reloadPlayer = new QPushButton(QStringLiteral("Reload"));
    m_reloadPlayer->setObjectName(QStringLiteral("reloadPlayer"));
    m_reloadPlayer->setCursor(Qt::PointingHandCursor);
    m_reloadPlayer->setStyleSheet(buttonStyle);
    connect(m_reloadPlayer, &QPushButton::clicked, this, &YouTubeTabView::reload);
    card->addWidget(m_reloadPlayer, 0, Qt::AlignHCenter);
    m_openInBrowser = new QPushButton(QStringLiteral("Open in YouTube"));
    m_openInBrowser->setObjectName(QStringLiteral("openInBrowser"));
    m_openInBrowser->setCursor(Qt::PointingHandCursor);
    m_openInBrowser->setStyleSheet(buttonStyle);
    connect(m_openInBrowser, &QPushButton::clicked, this, [this] {
        if (!videoID() || !m_services.urlOpener)
            return;
        const QUrl address = VideoSiteAddresses::watchPage(m_services.siteBase, *videoID(), false);
        if (address.isValid())
            m_services.urlOpener->open(address);
    });
    card->addWidget(m_openInBrowser, 0, Qt::AlignHCenter);
    m_errorCard->hide();

    // Where no web page can run (as root), this says so in place of the pages.
    QVBoxLayout* notice = nullptr;
    m_unavailableNotice = warningCard(m_region, QStringLiteral("watchUnavailable"), &notice);
    notice->addWidget(DefinitionStyle::plainLabel(QStringLiteral("The Watch tab can't run as root"),
                                                  DefinitionStyle::font(14, QFont::Medium),
                                                  DefinitionStyle::primary()),
                      0, Qt::AlignHCenter);
    QLabel* reason = DefinitionStyle::plainLabel(m_services.pages.unavailableReason, DefinitionStyle::font(12),
                                                 DefinitionStyle::secondary(), true);
    reason->setObjectName(QStringLiteral("watchUnavailableReason"));
    reason->setAlignment(Qt::AlignHCenter);
    notice->addWidget(reason);
    m_unavailableNotice->setVisible(!m_services.pages.unavailableReason.isEmpty());

    m_subtitleBar = new SubtitleBar(m_region);
    m_subtitleBar->hide();
    connect(m_subtitleBar, &SubtitleBar::wordClicked, this, &YouTubeTabView::onSubtitleWordClicked);

    m_loadingPill = roundedPanel(QColor::fromRgbF(0, 0, 0, 0.7f), 8, m_region);
    m_loadingPill->setObjectName(QStringLiteral("captionLoadingPill"));
    auto* pill = new QHBoxLayout(m_loadingPill);
    pill->setContentsMargins(24, 12, 24, 12);
    pill->setSpacing(8);
    pill->addWidget(new ActivitySpinner(14));
    pill->addWidget(DefinitionStyle::plainLabel(QStringLiteral("Loading captions..."),
                                                DefinitionStyle::font(14), Qt::white));
    m_loadingPill->hide();

    m_card = new WatchAutoWordCard(*m_services.displayLemmatizer, m_region);
    m_card->hide();
    connect(m_card, &WatchAutoWordCard::closeRequested, m_popup, &WatchPopupController::closeAutoCard);
    connect(m_card, &WatchAutoWordCard::expandRequested, m_popup,
            &WatchPopupController::expandManualDefinitionOverAuto);
    connect(m_card, &WatchAutoWordCard::hoveredChanged, m_popup, &WatchPopupController::setAutoPopupHovered);
    connect(m_card, &WatchAutoWordCard::dragMoved, this, [this](QPointF translation) {
        const QSizeF layer = m_region->size();
        const QSizeF size = G::autoCardSize(layer.width());
        m_popup->setAutoDragOffset(
            G::autoCardDragOffset(storedAutoCardBase(layer, size), translation, size, layer));
    });
    connect(m_card, &WatchAutoWordCard::dragFinished, this, [this] {
        if (!m_popup->state().isAutoCaptionPopup)
            return;
        const QSizeF layer = m_region->size();
        const QSizeF size = G::autoCardSize(layer.width());
        const QPointF base = storedAutoCardBase(layer, size);
        if (const auto fractions =
                G::storedFractionsAfterDrag(base, m_popup->state().autoDragOffset, size, layer)) {
            Settings& settings = Settings::shared();
            settings.setValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterX), fractions->x());
            settings.setValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterY), fractions->y());
        }
        m_popup->resetAutoDragOffset();
    });
}

bool YouTubeTabView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_region && event->type() == QEvent::Resize)
        layoutOverlays();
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
    if (!m_watchingWindow && window() != this) {
        window()->installEventFilter(this);
        m_watchingWindow = true;
    }
    layoutOverlays();
}

void YouTubeTabView::releasePages()
{
    m_popup->closeAll();
    m_session->release();
    replacePage(nullptr);
    m_pagesReleased = true;
    updateChrome();
}

void YouTubeTabView::replacePage(WatchPage* page)
{
    if (m_page) {
        m_page->hide();
        // Gone at once, so its sound stops now and nothing it reports arrives later.
        m_page->disconnect(this);
        delete m_page.data();
    }
    m_page = page;
    if (page) {
        page->setParent(m_region);
        page->setGeometry(m_region->rect());
        page->lower();
        page->show();
        connect(page, &WatchPage::navigationChanged, this, &YouTubeTabView::updateNavigation);
    }
    m_pagesReleased = false;
    m_browseStopped = false;
    updateNavigation();
}

void YouTubeTabView::showBrowsePage()
{
    if (!m_services.pages.makeBrowsePage) {
        replacePage(nullptr);
        return;
    }
    QPointer<YouTubeTabView> self(this);
    WatchPage* page = m_services.pages.makeBrowsePage([self](const QString& videoID) {
        if (self)
            self->loadVideo(VideoSiteAddresses::watchPage(self->m_services.siteBase, videoID, false).toString());
    });
    replacePage(page);
    if (!page)
        return;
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
    WatchPlayerPage* player =
        m_services.pages.makePlayerPage ? m_services.pages.makePlayerPage(videoID) : nullptr;
    replacePage(player);
    if (!player)
        return;
    m_controlsTop = m_controlsBottom = 0;
    connect(player, &WatchPlayerPage::controlsMoved, this, [this](double top, double bottom) {
        m_controlsTop = top;
        m_controlsBottom = bottom;
        layoutOverlays();
    });
    connect(player, &WatchPlayerPage::timeUpdate, this, [this](double seconds) {
        m_session->timeUpdate(seconds);
        updateCaptionArea();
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
        if (!playerStopped())
            return;
        m_session->restartAfterStop();
        updateChrome();
    });
    // Everything the page reports arrives through the tab, so replacePage's disconnect silences all of it.
    connect(player, &WatchPlayerPage::captionsLoaded, this,
            [this](const QList<CaptionCue>& cues) { m_session->pageCaptionsLoaded(cues); });
    connect(player, &WatchPlayerPage::wordClicked, this,
            [this](const QString& word, QPointF point) { m_popup->lookupWordInPopup(word, point, false); });
    connect(player, &WatchPlayerPage::videoAreaClicked, this, &YouTubeTabView::onVideoAreaClicked);
    connect(player, &WatchPlayerPage::toggleNativeFullScreen, this, [this] {
        if (m_services.toggleNativeFullScreen)
            m_services.toggleNativeFullScreen();
    });
    connect(player, &WatchPlayerPage::autoHighlightedWord, this,
            [this](const QString& word, QPointF point) { m_session->pageProposedWord(word, point); });
    connect(player, &WatchPlayerPage::siteChanged, this, [this](bool onSite) {
        m_session->setPlayerOnSite(onSite);
        // Full screen shows the site's player; another host's page is never shown so.
        if (!onSite)
            leaveFullScreen();
        updateCaptionArea(true);
    });
    // Another video in the same player: the session downloads its captions
    // (and says so); a page without a video only hides the line.
    connect(player, &WatchPlayerPage::videoShown, this, [this](const QString& videoID) {
        m_session->playerShowsVideo(videoID);
        updateChrome();
    });
    pushPlayerInputs();
}

WatchPlayerPage* YouTubeTabView::playerPage() const
{
    return videoID() ? qobject_cast<WatchPlayerPage*>(m_page.data()) : nullptr;
}

void YouTubeTabView::pushPlayerInputs()
{
    WatchPlayerPage* player = playerPage();
    if (!player)
        return;
    player->setKnownWords(m_session->knownJournalWords());
    player->setLearnerOrdinal(m_session->learnerOrdinal());
    player->setSuppressAutoHighlight(m_session->suppressWebViewAutoHighlight());
    player->setWindowFullScreen(isFullScreen());
}

void YouTubeTabView::pauseVideo()
{
    if (WatchPlayerPage* player = playerPage())
        player->pause();
}

// --- Loading and leaving --------------------------------------------------

void YouTubeTabView::loadVideo(const QString& text)
{
    if (!m_services.pages.unavailableReason.isEmpty())
        return;
    const std::optional<QString> id = m_session->open(text);
    if (id) {
        // A new player for every video.
        m_popup->closeAll();
        showPlayerPage(*id);
    }
    updateChrome();
    if (id)
        m_session->downloadCaptions();
}

void YouTubeTabView::refetchCaptionsForWatch(const QString& videoID)
{
    m_session->refetchCaptions(videoID);
    updateChrome();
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
    return (m_page && m_page->canGoBack()) || videoID();
}

QString YouTubeTabView::backHelp() const
{
    if (m_page && m_page->canGoBack())
        return QStringLiteral("Back");
    return videoID() ? QStringLiteral("Back to YouTube home") : QStringLiteral("Back");
}

bool YouTubeTabView::forwardEnabled() const
{
    return (m_page && m_page->canGoForward()) || (!videoID() && watchForwardVideoID());
}

QString YouTubeTabView::forwardHelp() const
{
    if ((m_page && m_page->canGoForward()) || videoID())
        return QStringLiteral("Forward");
    return watchForwardVideoID() ? QStringLiteral("Forward to video") : QStringLiteral("Forward");
}

void YouTubeTabView::goBack()
{
    // Back always leads somewhere: where the player's page goes nowhere, the
    // player is left for the site's home page.
    if (m_page && m_page->canGoBack() && m_page->goBack())
        return;
    if (videoID())
        leaveWatchPlayerReturnToBrowse();
}

void YouTubeTabView::goForward()
{
    if (m_page && m_page->canGoForward())
        m_page->goForward();
    else if (const std::optional<QString> id = m_session->takeForwardVideo())
        loadVideo(VideoSiteAddresses::watchPage(m_services.siteBase, *id, false).toString());
}

void YouTubeTabView::reload()
{
    if (playerStopped()) {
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

void YouTubeTabView::leaveFullScreen()
{
    if (isFullScreen() && m_services.leaveNativeFullScreen)
        m_services.leaveNativeFullScreen();
}

void YouTubeTabView::setWindowFullScreen(bool fullScreen)
{
    m_leaveKey->setEnabled(fullScreen);
    if (fullScreen == isFullScreen())
        return;
    m_popup->setWindowFullScreen(fullScreen);
    if (m_panel) {
        // The panel's look follows the mode; a new one is built for it.
        delete m_panel;
        m_panel = nullptr;
    }
    // Out of full screen the card goes; into it, a video without captions tries once more.
    m_session->setWindowFullScreen(fullScreen);
    pushPlayerInputs();
    updateChrome();
    onPopupChanged(WatchPopupController::content | WatchPopupController::layout);
}

void YouTubeTabView::journalChanged()
{
    if (!m_session->journalChanged())
        return;
    pushPlayerInputs();
    updateCaptionArea();
}

void YouTubeTabView::learnerLevelChanged()
{
    if (!m_session->learnerLevelChanged())
        return;
    pushPlayerInputs();
    updateCaptionArea();
}

void YouTubeTabView::aiConfigChanged(bool valid)
{
    m_popup->aiConfigChanged(valid);
}

void YouTubeTabView::onSettingChanged(const QString& key)
{
    if (key == QLatin1String(SettingsKeys::watchAutoPopupNormCenterX) ||
        key == QLatin1String(SettingsKeys::watchAutoPopupNormCenterY)) {
        layoutPopup();
    }
}

void YouTubeTabView::setAutoPopupsEnabled(bool enabled)
{
    if (enabled == m_session->autoPopupsEnabled())
        return;
    m_popup->setAutoPopupsEnabled(enabled);
    m_session->setAutoPopupsEnabled(enabled);
    pushPlayerInputs();
}

// --- Playback ---------------------------------------------------------------

void YouTubeTabView::handleCueChangeAutoPopup()
{
    m_session->handleCueChangeAutoPopup();
}

void YouTubeTabView::onVideoAreaClicked()
{
    // The controller asks for the pause when it closed something.
    m_popup->closeForVideoAreaClick();
}

void YouTubeTabView::onSubtitleWordClicked(const QString& word)
{
    pauseVideo();
    m_popup->lookupWordInPopup(word, subtitleAnchor, false);
}

// --- Drawing ----------------------------------------------------------------

void YouTubeTabView::updateChrome()
{
    const WatchSession& session = *m_session;
    const bool fullScreenPlayer = session.videoID() && session.isWindowFullScreen();
    m_navBar->setVisible(!fullScreenPlayer);
    m_navDivider->setVisible(!fullScreenPlayer);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
                     fullScreenPlayer ? QColor(Qt::black) : QApplication::palette().color(QPalette::Window));
    setPalette(palette);
    m_region->setPalette(palette);
    m_captionErrorRow->setVisible(session.captionError().has_value());
    m_captionErrorText->setText(session.captionError().value_or(QString()));
    // A stopped page is mended by a reload; a video the site refuses, only elsewhere.
    const bool browseStopped = m_browseStopped && !session.videoID();
    const bool stopped = session.playerStopped() || browseStopped;
    m_errorCard->setVisible(((session.playerError() || stopped) && session.videoID()) || browseStopped);
    if (browseStopped) {
        m_errorTitle->setText(QStringLiteral("This page stopped"));
        m_errorDetail->setText(QStringLiteral("The page stopped working. Reload it to browse on."));
    } else {
        m_errorTitle->setText(stopped ? QStringLiteral("This video stopped")
                                      : QStringLiteral("This video can't be played here"));
        m_errorDetail->setText(
            stopped
                ? QStringLiteral("The page playing this video stopped working. Reload it to watch on.")
                : QStringLiteral(
                      "This video couldn't be played in the app. You can watch it in your browser instead."));
    }
    m_reloadPlayer->setVisible(stopped);
    m_openInBrowser->setVisible(!stopped);
    updateNavigation();
    updateCaptionArea(true);
}

void YouTubeTabView::updateCaptionArea(bool force)
{
    const WatchSession& session = *m_session;
    const int index = session.currentCueIndex();
    // Four reports a second: nothing is redone unless the cue, the known words or the level changed.
    if (!force && index == m_barCue && m_barKnownGeneration == session.knownGeneration() &&
        m_barLearnerOrdinal == session.learnerOrdinal())
        return;
    m_barCue = index;
    m_barKnownGeneration = session.knownGeneration();
    m_barLearnerOrdinal = session.learnerOrdinal();
    const bool showBar = index >= 0;
    if (showBar)
        m_subtitleBar->setLine(session.captions().at(index).text, session.learner());
    m_subtitleBar->setVisible(showBar);
    m_loadingPill->setVisible(!showBar && session.isLoadingCaptions() && session.playerOnSite() &&
                              session.playerShowsAVideo() &&
                              !session.playerStopped());
    layoutOverlays();
}

void YouTubeTabView::layoutOverlays()
{
    const QRect area = m_region->rect();
    if (m_page)
        m_page->setGeometry(area);
    for (QWidget* centred : {m_errorCard, m_unavailableNotice}) {
        if (!centred->isVisible())
            continue;
        const QSize hint = centred->sizeHint().boundedTo(area.size());
        centred->setGeometry(
            QRect(QPoint(area.center().x() - hint.width() / 2, area.center().y() - hint.height() / 2), hint));
        centred->raise();
    }
    if (m_subtitleBar->isVisible()) {
        m_subtitleBar->setMaximumBarWidth(area.width() - 48);
        const QSize hint = m_subtitleBar->sizeHint();
        m_subtitleBar->setGeometry((area.width() - hint.width()) / 2,
                                   captionOverlayBottom(hint.height()) - hint.height(), hint.width(),
                                   hint.height());
        m_subtitleBar->raise();
    }
    if (m_loadingPill->isVisible()) {
        const QSize hint = m_loadingPill->sizeHint();
        m_loadingPill->setGeometry((area.width() - hint.width()) / 2,
                                   captionOverlayBottom(hint.height()) - hint.height(), hint.width(),
                                   hint.height());
        m_loadingPill->raise();
    }
    layoutPopup();
}

int YouTubeTabView::captionOverlayBottom(int height) const
{
    const int regionHeight = m_region->height();
    const int bottom = regionHeight - 40;
    if (!playerPage() || m_controlsBottom <= m_controlsTop)
        return bottom;
    // Where the page lays its player out so that its controls come low in the
    // view (a narrow window, full screen), the line sits just above them.
    const int controlsTop = int(std::floor(m_controlsTop * regionHeight));
    const int controlsBottom = int(std::ceil(m_controlsBottom * regionHeight));
    if (bottom <= controlsTop || bottom - height >= controlsBottom)
        return bottom;
    return std::max(height, controlsTop - 8);
}

InlineDefinitionView::Callbacks YouTubeTabView::panelCallbacks()
{
    // The panel's add buttons report without the word: the display word is added.
    InlineDefinitionView::Callbacks callbacks;
    QPointer<WatchPopupController> popup(m_popup);
    const MainWindowCallbacks host = m_callbacks;
    callbacks.onAddToJournal = [popup, host](JournalDraft draft) {
        if (!popup || !host.onAddToJournal)
            return JournalAddResult::failed;
        draft.word = popup->state().displayWord();
        return host.onAddToJournal(draft);
    };
    callbacks.onAddToJournalWithSource = [popup, host](JournalDraft draft) {
        if (!popup || !host.onAddToJournalWithSource)
            return JournalAddResult::failed;
        draft.word = popup->state().displayWord();
        return host.onAddToJournalWithSource(draft);
    };
    callbacks.onAddAIToJournal = [popup, host](JournalDraft draft) {
        if (!popup || !host.onAddAIToJournal)
            return JournalAddResult::failed;
        draft.word = popup->state().displayWord();
        return host.onAddAIToJournal(draft);
    };
    callbacks.onRetryAI = [popup] {
        if (popup)
            popup->fetchAIInsight(popup->state().displayWord());
    };
    return callbacks;
}

void YouTubeTabView::ensurePanel()
{
    if (m_panel)
        return;
    m_panel = new WatchDefinitionPanel(*m_services.aiConfig, *m_services.speakers, panelCallbacks(), isFullScreen(), m_region);
    connect(m_panel, &WatchDefinitionPanel::closeRequested, m_popup,
            &WatchPopupController::closeManualDefinitionPopup);
    connect(m_panel, &WatchDefinitionPanel::contentHeightChanged, m_popup,
            &WatchPopupController::setContentHeight);
    connect(m_panel, &WatchDefinitionPanel::dragMoved, this, [this](QPointF translation) {
        const auto& state = m_popup->state();
        const QSizeF layer = m_region->size();
        const double height = G::panelHeight(state.contentHeight);
        QPointF place;
        if (state.isAutoCaptionPopup && state.showManualDefinitionOverAuto) {
            const QSizeF size = G::autoCardSize(layer.width());
            const QPointF card =
                G::clampCentre(storedAutoCardBase(layer, size) + state.autoDragOffset, size, layer);
            place = G::panelBesideCard(card, size, layer, height);
        } else {
            place = G::panelFromWord(state.anchor, layer, height);
        }
        m_popup->setPanelDragOffset(G::panelDragOffset(place, state.dragBase, translation, layer, height));
    });
    connect(m_panel, &WatchDefinitionPanel::dragFinished, m_popup, &WatchPopupController::endPanelDrag);
}

void YouTubeTabView::onPopupChanged(int changes)
{
    const auto& state = m_popup->state();
    // A card for another word is a new card: the old one fades out as the new one comes in.
    const bool cardLeaves = m_card->isVisible() && (!state.showsCard() || m_cardWord != state.word);
    if (cardLeaves) {
        WatchTransitions::leave(m_card, cardLeaveMs);
        m_card->hide();
    }
    if (!state.showsPanel() && m_panel) {
        WatchTransitions::leave(m_panel, m_cardWord && state.isOpen() ? panelLeaveMs : manualLeaveMs);
        delete m_panel;
        m_panel = nullptr;
    }
    if (state.showsPanel() && !m_panel) {
        ensurePanel();
        changes |= WatchPopupController::content;
    }
    if (changes & WatchPopupController::content)
        updatePopupContent();
    layoutPopup();
}

void YouTubeTabView::updatePopupContent()
{
    const auto& state = m_popup->state();
    const QSizeF card = G::autoCardSize(m_region->width());
    if (state.showsCard())
        m_card->setInputs({*state.word, state.result, state.loading, state.error}, card);
    if (m_panel && state.showsPanel()) {
        InlineDefinitionView::Content content;
        content.word = state.displayWord();
        content.result = state.result;
        content.isLoading = state.loading;
        content.errorMessage = state.error;
        content.aiInsight = state.aiInsight;
        content.aiLoading = state.aiLoading;
        content.aiError = state.aiError;
        m_panel->setContent(content);
    }
}

void YouTubeTabView::layoutPopup()
{
    const auto& state = m_popup->state();
    const QSizeF layer = m_region->size();
    const QSizeF cardSize = G::autoCardSize(layer.width());
    const QPointF cardCentre =
        G::clampCentre(storedAutoCardBase(layer, cardSize) + state.autoDragOffset, cardSize, layer);

    // The panel's place first: where no placement keeps it clear of the card,
    // it lies over the card, and the card's text would show through its tint.
    std::optional<QRectF> panelRect;
    if (m_panel && state.showsPanel()) {
        // Placed for the height the view reports: capped, so a long entry keeps its close button on screen.
        const double height = G::panelHeight(state.contentHeight);
        const QPointF place = state.isAutoCaptionPopup && state.showManualDefinitionOverAuto
                                  ? G::panelBesideCard(cardCentre, cardSize, layer, height)
                                  : G::panelFromWord(state.anchor, layer, height);
        const QPointF centre = G::clampCentre(place + state.dragOffset, QSizeF(G::panelWidth, height), layer);
        panelRect = QRectF(centre - QPointF(G::panelWidth / 2, height / 2), QSizeF(G::panelWidth, height));
    }

    if (state.showsCard()) {
        if (m_card->size() != cardSize.toSize())
            m_card->setInputs({*state.word, state.result, state.loading, state.error}, cardSize);
        const QPointF topLeft = cardCentre - QPointF(cardSize.width() / 2, cardSize.height() / 2);
        m_card->move(topLeft.toPoint());
        const bool returning = m_cardCovered && m_cardWord == state.word;
        m_cardCovered = panelRect && panelRect->intersects(QRectF(topLeft, cardSize));
        if (m_cardCovered) {
            m_card->hide();
        } else {
            m_card->raise();
            if (m_card->isHidden()) {
                m_card->show();
                // A card uncovered by its panel was there all along: it does not come in again.
                if (!returning)
                    WatchTransitions::enter(m_card, cardEnterMs, QPoint(24, 36));
            }
        }
        m_cardWord = state.word;
    } else {
        m_card->hide();
        m_cardWord.reset();
        m_cardCovered = false;
    }
    if (panelRect) {
        m_panel->move(panelRect->topLeft().toPoint());
        m_panel->raise();
        if (m_panel->isHidden()) {
            m_panel->show();
            WatchTransitions::enter(m_panel, panelEnterMs,
                                    state.isAutoCaptionPopup ? QPoint(0, 16) : QPoint());
        }
    }
}
