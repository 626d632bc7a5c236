#include "views/watch/WatchSession.h"

#include "utilities/TextTrim.h"

WatchSession::WatchSession(Services services, bool isWindowFullScreen, bool autoPopupsEnabled,
                           QObject* parent)
    : QObject(parent), m_download(new WatchCaptionDownload(services.captions, this)),
      m_learner(services.journal, services.learnerLevel, services.difficulty),
      m_autoCard(isWindowFullScreen, autoPopupsEnabled)
{
    connect(m_download, &WatchCaptionDownload::addressSettled, this, &WatchSession::addressSettled);
    connect(m_download, &WatchCaptionDownload::answered, this, &WatchSession::captionsArrived);
}

// --- The video --------------------------------------------------------------

std::optional<QString> WatchSession::open(const QString& text)
{
    const QString trimmed = TextTrim::spacesAndTabs(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    m_watchForwardVideoID.reset();
    m_captionError.reset();
    m_isLoadingCaptions = true;
    m_captions.clear();
    m_autoCard.forgetLine();
    m_player.playbackPulse = 0;
    m_player.error = false;
    m_player.stopped = false;
    m_player.showsAVideo = true;

    const std::optional<QString> id = m_download->videoID(trimmed);
    if (!id || id->isEmpty()) {
        m_captionError =
            YouTubeCaptionError{YouTubeCaptionError::Kind::invalidURL, QString()}.localizedDescription();
        m_isLoadingCaptions = false;
        return std::nullopt;
    }
    m_download->abandon();
    m_left.reset();
    m_videoID = *id;
    m_player.currentTime = 0;
    return id;
}

void WatchSession::downloadCaptions()
{
    if (m_videoID)
        fetch(*m_videoID, WatchCaptionDownload::Kind::first);
}

void WatchSession::refetchCaptions(const QString& videoID)
{
    fetch(videoID, WatchCaptionDownload::Kind::retry);
}

void WatchSession::fetch(const QString& videoID, WatchCaptionDownload::Kind kind)
{
    m_isLoadingCaptions = true;
    m_download->start(videoID, kind);
}

void WatchSession::addressSettled()
{
    m_left.reset();
    if (m_videoID)
        fetch(*m_videoID, WatchCaptionDownload::Kind::first);
}

// Both downloads end here. Cues that came replace what the session holds; an
// answer without cues takes nothing away, since what the session holds then
// can only be the page's own captions of this same video, and while those
// play there is no failure to report, as when they come after the failure.
// Only the first download reports one: a retry happens unasked, in full screen.
void WatchSession::captionsArrived(const QString& videoID, WatchCaptionDownload::Kind kind,
                                   const CaptionFetchResult& result)
{
    // Answers of an earlier generation (this video opened anew, or none) never come here; another
    // video on screen now has captions of its own.
    if (m_videoID != videoID)
        return;
    m_isLoadingCaptions = false;
    if (result && !result.value().isEmpty()) {
        m_captions = result.value();
        m_captionError.reset();
    } else if (kind == WatchCaptionDownload::Kind::first) {
        // A video without captions is no failure: the page may still bring its own.
        if (!result && result.error().kind != YouTubeCaptionError::Kind::noCaptions && m_captions.isEmpty())
            m_captionError = result.error().localizedDescription();
        else
            m_captionError.reset();
    }
    emit captionsChanged();
}

void WatchSession::leaveForBrowse()
{
    if (m_videoID)
        m_watchForwardVideoID = m_videoID;
    forgetVideo();
}

void WatchSession::release()
{
    forgetVideo();
    m_watchForwardVideoID.reset();
}

std::optional<QString> WatchSession::takeForwardVideo()
{
    std::optional<QString> id = std::move(m_watchForwardVideoID);
    m_watchForwardVideoID.reset();
    return id;
}

// A late caption download for the forgotten video no longer matches the generation and is dropped.
void WatchSession::forgetVideo()
{
    m_download->abandon();
    m_left.reset();
    m_videoID.reset();
    m_captions.clear();
    m_captionError.reset();
    m_isLoadingCaptions = false;
    m_player = Player{};
    m_autoCard.forgetLine();
}

// --- What the player page reports ---------------------------------------------

void WatchSession::timeUpdate(double seconds)
{
    m_player.currentTime = seconds;
    ++m_player.playbackPulse;
    handleCueChangeAutoPopup();
}

void WatchSession::pageCaptionsLoaded(const QList<CaptionCue>& cues)
{
    // The page's captions only fill in where the session has none.
    if (!m_captions.isEmpty() || cues.isEmpty())
        return;
    m_captions = cues;
    m_captionError.reset();
    m_isLoadingCaptions = false;
    emit captionsChanged();
}

void WatchSession::pageFailed()
{
    m_player.error = true;
}

void WatchSession::pageStopped()
{
    // The page's process is gone: its picture stays grey and it reports
    // nothing more. What was drawn from its last report goes with it.
    m_player.stopped = true;
    emit autoCardWithdrawn();
    m_autoCard.forgetLine();
}

void WatchSession::restartAfterStop()
{
    // The reloaded page starts the video afresh and reports its time anew.
    m_player.stopped = false;
    m_player.currentTime = 0;
}

void WatchSession::setPlayerOnSite(bool onSite)
{
    // Another host's page reports no time: the last line and its card must not stay over it.
    m_player.onSite = onSite;
    if (!onSite)
        resetAutoCard();
}

void WatchSession::playerShowsVideo(const QString& videoID)
{
    if (!m_videoID)
        return;
    m_player.showsAVideo = !videoID.isEmpty();
    if (!m_player.showsAVideo) {
        // Its last line and card belonged to the video the page left; Back
        // to that video finds its captions still here.
        resetAutoCard();
        return;
    }
    if (videoID == *m_videoID)
        return;
    // The first video a burst of moves leaves keeps what it had until the
    // address is still elsewhere: one still downloading has nothing to keep.
    if (!m_left && !m_isLoadingCaptions)
        m_left = LeftVideo{*m_videoID, m_captions, m_captionError};
    // A download still on its way for the video left is of another generation now, and stops.
    m_download->abandon();
    m_videoID = videoID;
    m_player.currentTime = 0;
    m_player.playbackPulse = 0;
    m_player.error = false;
    resetAutoCard();
    if (m_left && m_left->videoID == videoID) {
        // Back where it was before the address was still anywhere else: the
        // same captions, no download, and the wait ended.
        m_captions = std::move(m_left->captions);
        m_captionError = std::move(m_left->captionError);
        m_isLoadingCaptions = false;
        m_left.reset();
        emit captionsChanged();
        return;
    }
    m_captions.clear();
    m_captionError.reset();
    m_isLoadingCaptions = true;
    // Each move starts the wait anew: a burst of moves costs one download, for the video that stays.
    m_download->startOnceStill();
    emit captionsChanged();
}

void WatchSession::pageProposedWord(const QString& word, QPointF anchor)
{
    if (m_autoCard.allowsCards())
        emit autoCardWanted(word, anchor);
}

// --- What the automatic cards and the highlights depend on --------------------

void WatchSession::setWindowFullScreen(bool fullScreen)
{
    m_autoCard.setWindowFullScreen(fullScreen);
    if (!fullScreen)
        emit autoCardWithdrawn();
    else if (m_videoID && m_captions.isEmpty() && !m_isLoadingCaptions)
        refetchCaptions(*m_videoID);
}

void WatchSession::setAutoPopupsEnabled(bool enabled)
{
    m_autoCard.setEnabled(enabled);
    if (!enabled) {
        emit autoCardWithdrawn();
        m_autoCard.forgetLine();
    }
}

void WatchSession::resetAutoCard()
{
    m_autoCard.forgetLine();
    emit autoCardWithdrawn();
}

void WatchSession::handleCueChangeAutoPopup()
{
    const WatchAutoCardRule::Verdict verdict = m_autoCard.timeReported(
        {&m_captions, m_player.currentTime, m_player.stopped, m_player.onSite && m_player.showsAVideo}, m_learner);
    if (verdict.card == WatchAutoCardRule::Verdict::Card::wanted)
        emit autoCardWanted(verdict.word, WatchAutoCardRule::captionAnchor);
    else if (verdict.card == WatchAutoCardRule::Verdict::Card::withdrawn)
        emit autoCardWithdrawn();
}

// --- State ------------------------------------------------------------------

int WatchSession::currentCueIndex() const
{
    if (m_captions.isEmpty() || !m_player.onSite || !m_player.showsAVideo || m_player.stopped)
        return -1;
    return CaptionWords::currentCueIndex(m_captions, m_player.currentTime);
}

bool WatchSession::suppressWebViewAutoHighlight() const
{
    return !(m_autoCard.allowsCards() && m_captions.isEmpty());
}
