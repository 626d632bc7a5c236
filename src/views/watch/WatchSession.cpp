#include "views/watch/WatchSession.h"

#include "utilities/Clock.h"
#include "utilities/TextTrim.h"

#include <QPointer>

#include <algorithm>

WatchSession::WatchSession(Services services, bool isWindowFullScreen, bool autoPopupsEnabled,
                           QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_fullScreen(isWindowFullScreen),
      m_autoPopupsEnabled(autoPopupsEnabled)
{
    if (m_services.journalEntries)
        m_known.update(m_services.journalEntries());
    if (m_services.learnerOrdinal)
        m_learnerOrdinal = m_services.learnerOrdinal();
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &WatchSession::addressMaybeSettled);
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
    m_lastAutoPopupCueSignature.clear();
    m_playbackPulse = 0;
    m_playerError = false;
    m_playerStopped = false;
    m_playerShowsAVideo = true;

    const std::optional<QString> id =
        m_services.extractVideoID ? m_services.extractVideoID(trimmed) : std::nullopt;
    if (!id || id->isEmpty()) {
        m_captionError =
            YouTubeCaptionError{YouTubeCaptionError::Kind::invalidURL, QString()}.localizedDescription();
        m_isLoadingCaptions = false;
        return std::nullopt;
    }
    ++m_generation;
    m_settle.stop();
    cancelDownload();
    m_videoID = *id;
    m_currentTime = 0;
    return id;
}

void WatchSession::downloadCaptions()
{
    if (m_videoID)
        fetch(*m_videoID, Download::first);
}

void WatchSession::refetchCaptions(const QString& videoID)
{
    fetch(videoID, Download::retry);
}

void WatchSession::fetch(const QString& videoID, Download download)
{
    m_settle.stop();
    cancelDownload();
    m_isLoadingCaptions = true;
    if (!m_services.fetchCaptions)
        return;
    QPointer<WatchSession> self(this);
    const quint64 generation = m_generation;
    auto* owner = new QObject(this);
    m_download = owner;
    m_services.fetchCaptions(videoID, owner,
                             [self, generation, videoID, download, owner](const CaptionFetchResult& result) {
                                 if (!self)
                                     return;
                                 if (self->m_download == owner) {
                                     self->m_download = nullptr;
                                     // Its transfer may still be unwinding from this answer.
                                     owner->deleteLater();
                                 }
                                 self->captionsArrived(generation, videoID, download, result);
                             });
}

void WatchSession::cancelDownload()
{
    delete m_download.data();
}

void WatchSession::addressMaybeSettled()
{
    const qint64 still = Clock::shared().monotonicMs() - m_addressMovedAtMs;
    if (still < addressSettleMs) {
        m_settle.start(int(std::clamp<qint64>(addressSettleMs - still, 1, addressSettleMs)));
        return;
    }
    if (m_videoID)
        fetch(*m_videoID, Download::first);
}

// Both downloads end here. Cues that came replace what the session holds; an
// answer without cues takes nothing away, since what the session holds then
// can only be the page's own captions of this same video, and while those
// play there is no failure to report, as when they come after the failure.
// Only the first download reports one: a retry happens unasked, in full screen.
void WatchSession::captionsArrived(quint64 generation, const QString& videoID, Download download,
                                   const CaptionFetchResult& result)
{
    // Another video (or none, or this one opened anew) is on screen now: its captions are not these.
    if (generation != m_generation || m_videoID != videoID)
        return;
    m_isLoadingCaptions = false;
    if (result && !result.value().isEmpty()) {
        m_captions = result.value();
        m_captionError.reset();
    } else if (download == Download::first) {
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
    ++m_generation;
    m_settle.stop();
    cancelDownload();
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
    m_playerShowsAVideo = true;
}

// --- What the player page reports ---------------------------------------------

void WatchSession::timeUpdate(double seconds)
{
    m_currentTime = seconds;
    ++m_playbackPulse;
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
    m_playerError = true;
}

void WatchSession::pageStopped()
{
    // The page's process is gone: its picture stays grey and it reports
    // nothing more. What was drawn from its last report goes with it.
    m_playerStopped = true;
    emit autoCardWithdrawn();
    m_lastAutoPopupCueSignature.clear();
}

void WatchSession::restartAfterStop()
{
    // The reloaded page starts the video afresh and reports its time anew.
    m_playerStopped = false;
    m_currentTime = 0;
}

void WatchSession::setPlayerOnSite(bool onSite)
{
    // Another host's page reports no time: the last line and its card must not stay over it.
    m_playerOnSite = onSite;
    if (!onSite)
        resetAutoCard();
}

void WatchSession::playerShowsVideo(const QString& videoID)
{
    if (!m_videoID)
        return;
    m_playerShowsAVideo = !videoID.isEmpty();
    if (!m_playerShowsAVideo) {
        // Its last line and card belonged to the video the page left; Back
        // to that video finds its captions still here.
        resetAutoCard();
        return;
    }
    if (videoID == *m_videoID)
        return;
    // A download still on its way for the video left is of another generation now, and stops.
    ++m_generation;
    cancelDownload();
    m_videoID = videoID;
    m_captions.clear();
    m_captionError.reset();
    m_isLoadingCaptions = true;
    m_currentTime = 0;
    m_playbackPulse = 0;
    m_playerError = false;
    resetAutoCard();
    // Each move starts the wait anew: a burst of moves costs one download, for the video that stays.
    m_addressMovedAtMs = Clock::shared().monotonicMs();
    m_settle.start(int(addressSettleMs));
    emit captionsChanged();
}

void WatchSession::pageProposedWord(const QString& word, QPointF anchor)
{
    if (m_fullScreen && m_autoPopupsEnabled)
        emit autoCardWanted(word, anchor);
}

// --- What the automatic cards and the highlights depend on --------------------

void WatchSession::setWindowFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
    if (!fullScreen)
        emit autoCardWithdrawn();
    else if (m_videoID && m_captions.isEmpty() && !m_isLoadingCaptions)
        refetchCaptions(*m_videoID);
}

void WatchSession::setAutoPopupsEnabled(bool enabled)
{
    m_autoPopupsEnabled = enabled;
    if (!enabled) {
        emit autoCardWithdrawn();
        m_lastAutoPopupCueSignature.clear();
    }
}

bool WatchSession::journalChanged()
{
    if (!m_services.journalEntries || !m_known.update(m_services.journalEntries()))
        return false;
    ++m_knownGeneration;
    return true;
}

bool WatchSession::learnerLevelChanged()
{
    const int ordinal = m_services.learnerOrdinal ? m_services.learnerOrdinal() : m_learnerOrdinal;
    if (ordinal == m_learnerOrdinal)
        return false;
    m_learnerOrdinal = ordinal;
    return true;
}

void WatchSession::resetAutoCard()
{
    m_lastAutoPopupCueSignature.clear();
    emit autoCardWithdrawn();
}

void WatchSession::handleCueChangeAutoPopup()
{
    if (!m_fullScreen || !m_autoPopupsEnabled || m_playerStopped) {
        resetAutoCard();
        return;
    }
    if (m_captions.isEmpty() || !m_playerOnSite || !m_playerShowsAVideo)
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
        emit autoCardWanted(*word, captionAutoAnchor);
    else
        emit autoCardWithdrawn();
}

// --- State ------------------------------------------------------------------

int WatchSession::currentCueIndex() const
{
    if (m_captions.isEmpty() || !m_playerOnSite || !m_playerShowsAVideo || m_playerStopped)
        return -1;
    return CaptionWords::currentCueIndex(m_captions, m_currentTime);
}

CaptionWords::Learner WatchSession::learner() const
{
    return {&m_known.words(), m_services.difficultyOrdinal, m_learnerOrdinal};
}

bool WatchSession::suppressWebViewAutoHighlight() const
{
    return !(m_fullScreen && m_captions.isEmpty() && m_autoPopupsEnabled);
}
