#include "views/watch/YouTubeTabView.h"

#include "platform/UrlOpener.h"
#include "services/watch/VideoSiteAddresses.h"
#include "utilities/AppColors.h"
#include "utilities/Settings.h"
#include "utilities/TextTrim.h"
#include "views/card/DefinitionStyle.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchAutoWordCard.h"
#include "views/watch/WatchDefinitionPanel.h"
#include "views/watch/WatchPopupGeometry.h"
#include "views/watch/WatchTransitions.h"
#include "views/widgets/ActivitySpinner.h"
#include "views/widgets/Divider.h"
#include "views/widgets/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace G = WatchPopupGeometry;

namespace {
constexpr QPointF subtitleAnchor{0.5, 0.78};
constexpr QPointF captionAutoAnchor{0.98, 0.98};
// The card comes in on a soft spring (about 0.58 s) and leaves over 0.52 s;
// the panel closes over 0.18 s, or 0.2 s back into its card.
constexpr int cardEnterMs = 450;
constexpr int cardLeaveMs = 520;
constexpr int panelEnterMs = 250;
constexpr int panelLeaveMs = 200;
constexpr int manualLeaveMs = 180;

// A rounded, translucent box drawn behind its children.
class RoundedPanel : public QWidget
{
public:
    RoundedPanel(QColor fill, double radius, QWidget* parent = nullptr)
        : QWidget(parent), m_fill(fill), m_radius(radius)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor m_fill;
    double m_radius;
};

QToolButton* navButton(SymbolName symbol, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(32, 28);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    Symbols::apply(button, symbol, 13, DefinitionStyle::primary());
    return button;
}

void styleNavButton(QToolButton* button, SymbolName symbol, bool enabled, const QString& help)
{
    button->setEnabled(enabled);
    button->setToolTip(help);
    button->setAccessibleName(help);
    Symbols::apply(button, symbol, 13,
                   enabled ? DefinitionStyle::primary() : DefinitionStyle::secondary(0.45));
    // The hand only while the button can act; setCursor, never the override stack.
    if (enabled)
        button->setCursor(Qt::PointingHandCursor);
    else
        button->unsetCursor();
}

// The player's error card and the notice where no page can run: a grey card
// with a warning sign above what it says.
RoundedPanel* warningCard(QWidget* parent, const QString& name, QVBoxLayout** layout)
{
    auto* panel = new RoundedPanel(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.25f), 12, parent);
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
    : QWidget(parent), m_services(std::move(services)), m_callbacks(callbacks),
      m_fullScreen(isWindowFullScreen)
{
    setObjectName(QStringLiteral("watchTab"));
    setAutoFillBackground(true);
    m_autoPopupsEnabled =
        Settings::shared().boolValue(QString::fromLatin1(SettingsKeys::watchAutoPopupsInFullscreen));
    m_popup = new WatchPopupController(m_services.popup, this);
    m_popup->setAISettleDelayMs(WatchPopupController::tabAISettleDelayMs);
    m_popup->setWindowFullScreen(m_fullScreen);
    m_popup->setAutoPopupsEnabled(m_autoPopupsEnabled);
    connect(m_popup, &WatchPopupController::changed, this, &YouTubeTabView::onPopupChanged);
    connect(m_popup, &WatchPopupController::pauseRequested, this, &YouTubeTabView::pauseVideo);
    connect(&Settings::shared(), &Settings::changed, this, &YouTubeTabView::onSettingChanged);

    if (m_services.journalEntries)
        m_known.update(m_services.journalEntries());
    if (m_services.learnerOrdinal)
        m_learnerOrdinal = m_services.learnerOrdinal();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildNavigationBar();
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

    showBrowsePage();
    updateChrome();
}

YouTubeTabView::~YouTubeTabView() = default;

void YouTubeTabView::buildNavigationBar()
{
    m_navBar = new QWidget;
    m_navBar->setObjectName(QStringLiteral("watchNavigationBar"));
    m_navBar->setAutoFillBackground(true);
    QPalette palette = m_navBar->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    m_navBar->setPalette(palette);
    auto* row = new QHBoxLayout(m_navBar);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(2);
    m_back = navButton("chevron.backward"_sym, QStringLiteral("watchBack"));
    m_forward = navButton("chevron.forward"_sym, QStringLiteral("watchForward"));
    m_reload = navButton("arrow.clockwise"_sym, QStringLiteral("watchReload"));
    connect(m_back, &QToolButton::clicked, this, &YouTubeTabView::goBack);
    connect(m_forward, &QToolButton::clicked, this, &YouTubeTabView::goForward);
    connect(m_reload, &QToolButton::clicked, this, &YouTubeTabView::reload);
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addWidget(m_reload);
    row->addStretch(1);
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
        if (!m_videoID || !m_services.urlOpener)
            return;
        const QUrl address = VideoSiteAddresses::watchPage(m_services.siteBase, *m_videoID, false);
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

    m_loadingPill = new RoundedPanel(QColor::fromRgbF(0, 0, 0, 0.7f), 8, m_region);
    m_loadingPill->setObjectName(QStringLiteral("captionLoadingPill"));
    auto* pill = new QHBoxLayout(m_loadingPill);
    pill->setContentsMargins(24, 12, 24, 12);
    pill->setSpacing(8);
    pill->addWidget(new ActivitySpinner(14));
    pill->addWidget(DefinitionStyle::plainLabel(QStringLiteral("Loading captions..."),
                                                DefinitionStyle::font(14), Qt::white));
    m_loadingPill->hide();

    m_card = new WatchAutoWordCard(m_region);
    m_card->hide();
    connect(m_card, &WatchAutoWordCard::closeRequested, m_popup, &WatchPopupController::closeAutoCard);
    connect(m_card, &WatchAutoWordCard::expandRequested, m_popup,
            &WatchPopupController::expandManualDefinitionOverAuto);
    connect(m_card, &WatchAutoWordCard::hoveredChanged, m_popup, &WatchPopupController::setAutoPopupHovered);
    connect(m_card, &WatchAutoWordCard::dragMoved, this, [this](QPointF translation) {
        const QSizeF layer = m_region->size();
        const QSizeF size = G::autoCardSize(layer.width());
        const Settings& settings = Settings::shared();
        const QPointF base = G::resolvedAutoCardBaseCentre(
            layer, size, settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterX)),
            settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterY)));
        m_popup->setAutoDragOffset(G::autoCardDragOffset(base, translation, size, layer));
    });
    connect(m_card, &WatchAutoWordCard::dragFinished, this, [this] {
        if (!m_popup->state().isAutoCaptionPopup)
            return;
        const QSizeF layer = m_region->size();
        const QSizeF size = G::autoCardSize(layer.width());
        Settings& settings = Settings::shared();
        const QPointF base = G::resolvedAutoCardBaseCentre(
            layer, size, settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterX)),
            settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterY)));
        if (const auto fractions =
                G::storedFractionsAfterDrag(base, m_popup->state().autoDragOffset, size, layer)) {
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
    forgetVideo();
    m_watchForwardVideoID.reset();
    replacePage(nullptr);
    m_pagesReleased = true;
    updateChrome();
}

// Everything that belonged to the video on screen; a late caption download or
// insight for it then no longer matches the generation and is dropped.
void YouTubeTabView::forgetVideo()
{
    m_popup->closeAll();
    ++m_videoGeneration;
    m_videoID.reset();
    m_captions.clear();
    m_captionError.reset();
    m_isLoadingCaptions = false;
    m_currentTime = 0;
    m_playbackPulse = 0;
    m_playerError = false;
    m_playerStopped = false;
    m_lastAutoPopupCueSignature.clear();
    m_playerOnSite = true;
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
    updateNavigation();
}

void YouTubeTabView::showBrowsePage()
{
    if (!m_services.pages.makeBrowsePage) {
        replacePage(nullptr);
        return;
    }
    QPointer<YouTubeTabView> self(this);
    replacePage(m_services.pages.makeBrowsePage([self](const QString& videoID) {
        if (self)
            self->loadVideo(VideoSiteAddresses::watchPage(self->m_services.siteBase, videoID, false).toString());
    }));
}

void YouTubeTabView::showPlayerPage(const QString& videoID)
{
    WatchPlayerPage* player =
        m_services.pages.makePlayerPage ? m_services.pages.makePlayerPage(videoID) : nullptr;
    replacePage(player);
    if (!player)
        return;
    connect(player, &WatchPlayerPage::timeUpdate, this, &YouTubeTabView::onTimeUpdate);
    connect(player, &WatchPlayerPage::playerError, this, [this] {
        m_playerError = true;
        updateChrome();
    });
    connect(player, &WatchPlayerPage::pageStopped, this, &YouTubeTabView::onPlayerStopped);
    connect(player, &WatchPlayerPage::captionsLoaded, this, &YouTubeTabView::onCaptionsLoaded);
    connect(player, &WatchPlayerPage::wordClicked, this,
            [this](const QString& word, QPointF point) { m_popup->lookupWordInPopup(word, point, false); });
    connect(player, &WatchPlayerPage::videoAreaClicked, this, &YouTubeTabView::onVideoAreaClicked);
    connect(player, &WatchPlayerPage::toggleNativeFullScreen, this, [this] {
        if (m_services.toggleNativeFullScreen)
            m_services.toggleNativeFullScreen();
    });
    connect(player, &WatchPlayerPage::autoHighlightedWord, this, [this](const QString& word, QPointF point) {
        if (m_fullScreen && m_autoPopupsEnabled)
            m_popup->lookupWordInPopup(word, point, true);
    });
    connect(player, &WatchPlayerPage::siteChanged, this, &YouTubeTabView::onPlayerSiteChanged);
    pushPlayerInputs();
}

WatchPlayerPage* YouTubeTabView::playerPage() const
{
    return m_videoID ? qobject_cast<WatchPlayerPage*>(m_page.data()) : nullptr;
}

void YouTubeTabView::pushPlayerInputs()
{
    WatchPlayerPage* player = playerPage();
    if (!player)
        return;
    player->setKnownWords(m_known.words());
    player->setLearnerOrdinal(m_learnerOrdinal);
    player->setSuppressAutoHighlight(suppressWebViewAutoHighlight());
    player->setWindowFullScreen(m_fullScreen);
}

bool YouTubeTabView::suppressWebViewAutoHighlight() const
{
    return !(m_fullScreen && m_captions.isEmpty() && m_autoPopupsEnabled);
}

void YouTubeTabView::pauseVideo()
{
    if (WatchPlayerPage* player = playerPage())
        player->pause();
}

// --- Loading and leaving --------------------------------------------------

void YouTubeTabView::loadVideo(const QString& text)
{
    const QString trimmed = TextTrim::spacesAndTabs(text);
    if (trimmed.isEmpty() || !m_services.pages.unavailableReason.isEmpty())
        return;
    m_watchForwardVideoID.reset();
    m_captionError.reset();
    m_isLoadingCaptions = true;
    m_captions.clear();
    m_lastAutoPopupCueSignature.clear();
    m_playbackPulse = 0;
    m_playerError = false;
    m_playerStopped = false;

    const std::optional<QString> id =
        m_services.extractVideoID ? m_services.extractVideoID(trimmed) : std::nullopt;
    if (!id || id->isEmpty()) {
        m_captionError = QStringLiteral("Invalid YouTube URL");
        m_isLoadingCaptions = false;
        updateChrome();
        return;
    }
    const quint64 generation = ++m_videoGeneration;
    // A new player for every video: the ID is cleared in between.
    m_popup->closeAll();
    m_videoID = *id;
    m_currentTime = 0;
    showPlayerPage(*id);
    updateChrome();
    if (!m_services.fetchCaptions)
        return;
    QPointer<YouTubeTabView> self(this);
    const QString videoID = *id;
    m_services.fetchCaptions(videoID, [self, generation, videoID](CaptionFetchResult result) {
        // Another video (or none) is on screen now: its captions are not these.
        if (!self || generation != self->m_videoGeneration || self->m_videoID != videoID)
            return;
        self->m_isLoadingCaptions = false;
        if (result) {
            self->m_captions = std::move(result).value();
            self->m_captionError.reset();
        } else {
            self->m_captions.clear();
            // A video without captions is no error worth a row.
            if (result.error().kind == YouTubeCaptionError::Kind::noCaptions)
                self->m_captionError.reset();
            else
                self->m_captionError = result.error().localizedDescription();
        }
        self->pushPlayerInputs();
        self->updateChrome();
    });
}

void YouTubeTabView::refetchCaptionsForWatch(const QString& videoID)
{
    m_isLoadingCaptions = true;
    updateChrome();
    if (!m_services.fetchCaptions)
        return;
    QPointer<YouTubeTabView> self(this);
    const quint64 generation = m_videoGeneration;
    m_services.fetchCaptions(videoID, [self, generation, videoID](CaptionFetchResult result) {
        if (!self || generation != self->m_videoGeneration || self->m_videoID != videoID)
            return;
        if (result && !result.value().isEmpty()) {
            self->m_captions = result.value();
            self->m_captionError.reset();
        }
        self->m_isLoadingCaptions = false;
        self->pushPlayerInputs();
        self->updateChrome();
    });
}

void YouTubeTabView::leaveWatchPlayerReturnToBrowse()
{
    if (m_videoID)
        m_watchForwardVideoID = m_videoID;
    forgetVideo();
    showBrowsePage();
    updateChrome();
}

// --- Navigation -----------------------------------------------------------

bool YouTubeTabView::backEnabled() const
{
    return (m_page && m_page->canGoBack()) || m_videoID;
}

QString YouTubeTabView::backHelp() const
{
    if (m_page && m_page->canGoBack())
        return QStringLiteral("Back");
    return m_videoID ? QStringLiteral("Back to YouTube home") : QStringLiteral("Back");
}

bool YouTubeTabView::forwardEnabled() const
{
    return (m_page && m_page->canGoForward()) || (!m_videoID && m_watchForwardVideoID);
}

QString YouTubeTabView::forwardHelp() const
{
    if ((m_page && m_page->canGoForward()) || m_videoID)
        return QStringLiteral("Forward");
    return m_watchForwardVideoID ? QStringLiteral("Forward to video") : QStringLiteral("Forward");
}

void YouTubeTabView::goBack()
{
    // Back always leads somewhere: where the player's page goes nowhere, the
    // player is left for the site's home page.
    if (m_page && m_page->canGoBack() && m_page->goBack())
        return;
    if (m_videoID)
        leaveWatchPlayerReturnToBrowse();
}

void YouTubeTabView::goForward()
{
    if (m_page && m_page->canGoForward()) {
        m_page->goForward();
    } else if (m_watchForwardVideoID) {
        const QString id = *m_watchForwardVideoID;
        m_watchForwardVideoID.reset();
        loadVideo(VideoSiteAddresses::watchPage(m_services.siteBase, id, false).toString());
    }
}

void YouTubeTabView::reload()
{
    if (m_playerStopped) {
        // The reloaded page starts the video afresh and reports its time anew.
        m_playerStopped = false;
        m_currentTime = 0;
        updateChrome();
    }
    if (m_page)
        m_page->reload();
}

void YouTubeTabView::onPlayerStopped()
{
    // The page's process is gone: its picture stays grey and it reports
    // nothing more. What was drawn from its last report goes with it.
    m_playerStopped = true;
    m_popup->dismissAutoCaptionPopupOnly();
    m_lastAutoPopupCueSignature.clear();
    updateChrome();
}

void YouTubeTabView::updateNavigation()
{
    styleNavButton(m_back, "chevron.backward"_sym, backEnabled(), backHelp());
    styleNavButton(m_forward, "chevron.forward"_sym, forwardEnabled(), forwardHelp());
    styleNavButton(m_reload, "arrow.clockwise"_sym, true, QStringLiteral("Reload"));
}

// --- Outside changes --------------------------------------------------------

void YouTubeTabView::setWindowFullScreen(bool fullScreen)
{
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    m_popup->setWindowFullScreen(fullScreen);
    if (m_panel) {
        // The panel's look follows the mode; a new one is built for it.
        delete m_panel;
        m_panel = nullptr;
    }
    if (!fullScreen)
        m_popup->dismissAutoCaptionPopupOnly();
    else if (m_videoID && m_captions.isEmpty() && !m_isLoadingCaptions)
        refetchCaptionsForWatch(*m_videoID);
    pushPlayerInputs();
    updateChrome();
    onPopupChanged(WatchPopupController::content | WatchPopupController::layout);
}

void YouTubeTabView::journalChanged()
{
    if (!m_services.journalEntries)
        return;
    if (!m_known.update(m_services.journalEntries()))
        return;
    ++m_knownGeneration;
    pushPlayerInputs();
    updateCaptionArea();
}

void YouTubeTabView::learnerLevelChanged()
{
    const int ordinal = m_services.learnerOrdinal ? m_services.learnerOrdinal() : m_learnerOrdinal;
    if (ordinal == m_learnerOrdinal)
        return;
    m_learnerOrdinal = ordinal;
    pushPlayerInputs();
    updateCaptionArea();
}

void YouTubeTabView::aiConfigChanged(bool valid)
{
    m_popup->aiConfigChanged(valid);
}

void YouTubeTabView::onSettingChanged(const QString& key)
{
    if (key == QLatin1String(SettingsKeys::watchAutoPopupsInFullscreen)) {
        setAutoPopupsEnabled(Settings::shared().boolValue(key));
    } else if (key == QLatin1String(SettingsKeys::watchAutoPopupNormCenterX) ||
               key == QLatin1String(SettingsKeys::watchAutoPopupNormCenterY)) {
        layoutPopup();
    }
}

void YouTubeTabView::setAutoPopupsEnabled(bool enabled)
{
    if (enabled == m_autoPopupsEnabled)
        return;
    m_autoPopupsEnabled = enabled;
    m_popup->setAutoPopupsEnabled(enabled);
    if (!enabled) {
        m_popup->dismissAutoCaptionPopupOnly();
        m_lastAutoPopupCueSignature.clear();
    }
    pushPlayerInputs();
}

// --- Playback ---------------------------------------------------------------

void YouTubeTabView::onTimeUpdate(double seconds)
{
    m_currentTime = seconds;
    ++m_playbackPulse;
    handleCueChangeAutoPopup();
    updateCaptionArea();
}

void YouTubeTabView::onPlayerSiteChanged(bool onSite)
{
    // Another host's page reports no time: the last line and its card must not stay over it.
    m_playerOnSite = onSite;
    if (!onSite) {
        m_lastAutoPopupCueSignature.clear();
        m_popup->dismissAutoCaptionPopupOnly();
    }
    updateCaptionArea(true);
}

void YouTubeTabView::onCaptionsLoaded(const QList<CaptionCue>& cues)
{
    if (!m_captions.isEmpty() || cues.isEmpty())
        return;
    m_captions = cues;
    m_captionError.reset();
    m_isLoadingCaptions = false;
    pushPlayerInputs();
    updateChrome();
}

CaptionWords::Learner YouTubeTabView::learner() const
{
    return {&m_known.words(), m_services.difficultyOrdinal, m_learnerOrdinal};
}

void YouTubeTabView::handleCueChangeAutoPopup()
{
    if (!m_fullScreen || !m_autoPopupsEnabled || m_playerStopped) {
        m_lastAutoPopupCueSignature.clear();
        m_popup->dismissAutoCaptionPopupOnly();
        return;
    }
    if (m_captions.isEmpty() || !m_playerOnSite)
        return;
    const int index = CaptionWords::currentCueIndex(m_captions, m_currentTime);
    if (index < 0)
        return;
    const CaptionCue& cue = m_captions.at(index);
    QString signature = CaptionWords::cueSignature(cue);
    if (signature == m_lastAutoPopupCueSignature)
        return;
    m_lastAutoPopupCueSignature = std::move(signature);
    if (const auto word = CaptionWords::firstWorthLearningWord(cue.text, learner()))
        m_popup->lookupWordInPopup(*word, captionAutoAnchor, true);
    else
        m_popup->dismissAutoCaptionPopupOnly();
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
    const bool fullScreenPlayer = m_videoID && m_fullScreen;
    m_navBar->setVisible(!fullScreenPlayer);
    m_navDivider->setVisible(!fullScreenPlayer);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
                     fullScreenPlayer ? QColor(Qt::black) : QApplication::palette().color(QPalette::Window));
    setPalette(palette);
    m_region->setPalette(palette);
    m_captionErrorRow->setVisible(m_captionError.has_value());
    m_captionErrorText->setText(m_captionError.value_or(QString()));
    // A stopped page is mended by a reload; a video the site refuses, only elsewhere.
    m_errorCard->setVisible((m_playerError || m_playerStopped) && m_videoID);
    m_errorTitle->setText(m_playerStopped ? QStringLiteral("This video stopped")
                                          : QStringLiteral("This video can't be played here"));
    m_errorDetail->setText(
        m_playerStopped
            ? QStringLiteral("The page playing this video stopped working. Reload it to watch on.")
            : QStringLiteral("This video couldn't be played in the app. You can watch it in your browser instead."));
    m_reloadPlayer->setVisible(m_playerStopped);
    m_openInBrowser->setVisible(!m_playerStopped);
    updateNavigation();
    updateCaptionArea(true);
}

void YouTubeTabView::updateCaptionArea(bool force)
{
    const int index = m_captions.isEmpty() || !m_playerOnSite || m_playerStopped
                          ? -1
                          : CaptionWords::currentCueIndex(m_captions, m_currentTime);
    // Four reports a second: nothing is redone unless the cue, the known words or the level changed.
    if (!force && index == m_barCue && m_barKnownGeneration == m_knownGeneration &&
        m_barLearnerOrdinal == m_learnerOrdinal)
        return;
    m_barCue = index;
    m_barKnownGeneration = m_knownGeneration;
    m_barLearnerOrdinal = m_learnerOrdinal;
    const bool showBar = index >= 0;
    if (showBar)
        m_subtitleBar->setLine(m_captions.at(index).text, learner());
    m_subtitleBar->setVisible(showBar);
    m_loadingPill->setVisible(!showBar && m_isLoadingCaptions && m_playerOnSite && !m_playerStopped);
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
        m_subtitleBar->setGeometry((area.width() - hint.width()) / 2, area.height() - 40 - hint.height(),
                                   hint.width(), hint.height());
        m_subtitleBar->raise();
    }
    if (m_loadingPill->isVisible()) {
        const QSize hint = m_loadingPill->sizeHint();
        m_loadingPill->setGeometry((area.width() - hint.width()) / 2, area.height() - 40 - hint.height(),
                                   hint.width(), hint.height());
        m_loadingPill->raise();
    }
    layoutPopup();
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
    m_panel = new WatchDefinitionPanel(panelCallbacks(), m_fullScreen, m_region);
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
            const Settings& settings = Settings::shared();
            const QPointF base = G::resolvedAutoCardBaseCentre(
                layer, size,
                settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterX)),
                settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterY)));
            place = G::panelBesideCard(G::clampCentre(base + state.autoDragOffset, size, layer), size, layer,
                                       height);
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
    const Settings& settings = Settings::shared();
    const QPointF base = G::resolvedAutoCardBaseCentre(
        layer, cardSize, settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterX)),
        settings.doubleValue(QString::fromLatin1(SettingsKeys::watchAutoPopupNormCenterY)));
    const QPointF cardCentre = G::clampCentre(base + state.autoDragOffset, cardSize, layer);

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
