#include "views/watch/YouTubePlayerView.h"

#include "services/watch/CaptionText.h"
#include "services/watch/VideoSiteAddresses.h"
#include "services/watch/WordHighlightData.h"
#include "utilities/TextTrim.h"
#include "views/watch/ScriptMessageBridge.h"
#include "views/watch/WatchOwnNavigations.h"
#include "views/watch/WatchPageScripts.h"
#include "views/watch/WatchUserInput.h"
#include "views/watch/WatchWebNavigator.h"
#include "views/watch/WatchWebPage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <cmath>

namespace {

QStringList sortedWords(const QSet<QString>& words)
{
    QStringList list(words.cbegin(), words.cend());
    std::sort(list.begin(), list.end());
    return list;
}

double numberOr(const QJsonObject& object, const char* key, double fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : fallback;
}

// "wordClicked" and "autoHighlightWord": a non-empty word, the centre 0.5 where missing.
std::optional<std::pair<QString, QPointF>> wordAndPoint(const QJsonValue& body)
{
    if (!body.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = body.toObject();
    const QJsonValue word = object.value(QStringLiteral("word"));
    if (!word.isString() || word.toString().isEmpty()) {
        return std::nullopt;
    }
    return std::make_pair(word.toString(), QPointF(numberOr(object, "nx", 0.5), numberOr(object, "ny", 0.5)));
}

} // namespace

const QStringList& YouTubePlayerView::messageNames()
{
    static const QStringList names{
        QStringLiteral("timeUpdate"),
        QStringLiteral("playerReady"),
        QStringLiteral("playerError"),
        QStringLiteral("captionsLoaded"),
        QStringLiteral("wordClicked"),
        QStringLiteral("videoAreaClicked"),
        QStringLiteral("toggleNativeFullScreen"),
        QStringLiteral("autoHighlightWord"),
    };
    return names;
}

YouTubePlayerView::YouTubePlayerView(const QString& videoID, const State& state, WordHighlightData& levels,
                                     QWebEngineProfile* profile, QWidget* parent)
    : QWebEngineView(parent), m_videoID(videoID), m_state(state), m_shownVideoID(videoID)
{
    WatchWebPage* page = WatchWebPage::installIn(
        this, profile,
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return allowNavigation(url, type, isMainFrame);
        },
        QStringLiteral("YouTube video"));
    m_input = new WatchUserInput(this);
    page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

    WatchWebPage::Messages messages;
    messages.names = messageNames();
    messages.maxBodyChars.insert(QStringLiteral("captionsLoaded"), maxCaptionsChars);
    messages.site = WatchPageScripts::sitePages(false);
    // The window's full screen is asked for by the app's own scripts alone
    // (the player's button and a double click on the picture); the page's
    // world has no handler for it.
    messages.appWorldOnly = {QStringLiteral("toggleNativeFullScreen")};
    messages.gate = [this] { return showsSitePage(); };
    messages.onMessage = [this](const QString& name, const QJsonValue& body) { handleMessage(name, body); };
    m_ownNavigations = page->openChannel(messages);

    WordHighlightData& words = levels;
    page->scripts().insert(WatchPageScripts::playerStyle());
    installRootClassScript(state.isWindowFullScreen);
    page->scripts().insert(WatchPageScripts::playerOptions());
    page->scripts().insert(
        WatchPageScripts::playerCaptions(words.javaScriptCaptionPreamble(state.cefrUserLevel, true)));

    applyChromeBackground(state.isWindowFullScreen);
    m_lastAppliedWindowFullScreen = state.isWindowFullScreen;
    // The tab's counters keep growing across videos: what they say now is done.
    m_lastHandledPauseTrigger = state.pauseTrigger;
    m_lastHandledPlayTrigger = state.playTrigger;

    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        // Pushed values live in one document: the next one needs them again.
        m_documentReady = false;
        forgetPushedValues();
        // Any new load after a stop (Reload, Back, Forward, a link) runs in a new process.
        if (m_stopped) {
            m_stopped = false;
            emit renderProcessResumed();
        }
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        followSite();
        if (ok) {
            pushAllToReadyDocument();
        }
        if (m_navigator) {
            m_navigator->refresh();
        }
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                m_documentReady = false;
                forgetPushedValues();
                if (status != QWebEnginePage::NormalTerminationStatus) {
                    m_stopped = true;
                    emit renderProcessStopped();
                }
            });
    connect(page, &QWebEnginePage::urlChanged, this, [this] {
        followSite();
        if (m_navigator) {
            m_navigator->refresh();
        }
    });

    page->load(VideoSiteAddresses::watchPage(videoID, true));
}

YouTubePlayerView::~YouTubePlayerView() = default;

bool YouTubePlayerView::showsSitePage() const
{
    return ScriptMessageBridge::pageShows(page(), VideoSiteAddresses::isSitePage);
}

bool YouTubePlayerView::allowNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (!isMainFrame) {
        return true;
    }
    const bool askedByThePage = m_ownNavigations->take(url);
    // Only a video chooses anything: another page of the site, or of another
    // host, loads as it always did, and the tab follows the page there.
    if (!VideoSiteAddresses::videoIDOfNavigation(url)) {
        return true;
    }
    // The tab's own load, and Back, Forward and Reload, are the user's word.
    if (type == QWebEnginePage::NavigationTypeTyped || type == QWebEnginePage::NavigationTypeBackForward ||
        type == QWebEnginePage::NavigationTypeReload) {
        return true;
    }
    // A site page tells us its own moves: one it did not tell was set off by
    // a frame inside it. Another host's page counts right after the user's
    // click or key went to a page of its host.
    if (showsSitePage()) {
        return askedByThePage;
    }
    return m_input->isActiveFor(page()->history()->currentItem().url());
}

void YouTubePlayerView::followSite()
{
    // Only a committed document counts: a load still pending has no entry yet.
    const QWebEngineHistoryItem current = page()->history()->currentItem();
    if (!current.isValid() || current.url().isEmpty()) {
        return;
    }
    const bool onSite = VideoSiteAddresses::isSitePage(current.url());
    if (onSite != m_onSite) {
        m_onSite = onSite;
        emit siteChanged(onSite);
    }
    // A page of another host is no video of the site's, and says nothing.
    if (!onSite) {
        return;
    }
    // A move by the page's own script (history.pushState) changes the address without a load.
    const QString shown = VideoSiteAddresses::videoIDOfNavigation(current.url()).value_or(QString());
    if (shown != m_shownVideoID) {
        m_shownVideoID = shown;
        emit videoShown(shown);
    }
}

void YouTubePlayerView::setNavigator(WatchWebNavigator* navigator)
{
    m_navigator = navigator;
    if (navigator) {
        navigator->attach(this);
    }
}

void YouTubePlayerView::update(const State& state)
{
    m_state = state;
    if (!m_lastAppliedWindowFullScreen || *m_lastAppliedWindowFullScreen != state.isWindowFullScreen) {
        m_lastAppliedWindowFullScreen = state.isWindowFullScreen;
        evaluate(WatchPageScripts::rootClassPush(state.isWindowFullScreen), QWebEngineScript::MainWorld);
        // A reload must come back in the mode the window is in now.
        installRootClassScript(state.isWindowFullScreen);
        applyChromeBackground(state.isWindowFullScreen);
    }
    if (state.pauseTrigger > m_lastHandledPauseTrigger) {
        m_lastHandledPauseTrigger = state.pauseTrigger;
        evaluate(WatchPageScripts::pausePush());
    }
    if (state.playTrigger > m_lastHandledPlayTrigger) {
        m_lastHandledPlayTrigger = state.playTrigger;
        evaluate(WatchPageScripts::playPush());
    }
    if (m_documentReady) {
        pushChanges();
    }
}

void YouTubePlayerView::pushChanges()
{
    const QStringList known = sortedWords(m_state.knownJournalWords);
    const QString knownSignature = known.join(QChar(0x0001));
    if (m_lastKnownJournalSignature != knownSignature) {
        m_lastKnownJournalSignature = knownSignature;
        evaluate(WatchPageScripts::knownWordsPush(known));
    }
    const int ordinal = CEFRLevels::ordinal(m_state.cefrUserLevel);
    const QString cefrSignature = QString::number(ordinal) + QStringLiteral("|1");
    if (m_lastCefrSignature != cefrSignature) {
        m_lastCefrSignature = cefrSignature;
        evaluate(WatchPageScripts::levelPush(ordinal));
    }
    if (m_lastAutoPopupAllowed != m_state.isWindowFullScreen) {
        m_lastAutoPopupAllowed = m_state.isWindowFullScreen;
        evaluate(WatchPageScripts::autoPopupPush(m_state.isWindowFullScreen));
    }
}

void YouTubePlayerView::forgetPushedValues()
{
    m_lastKnownJournalSignature.reset();
    m_lastCefrSignature.reset();
    m_lastAutoPopupAllowed.reset();
}

void YouTubePlayerView::pushAllToReadyDocument()
{
    // Everything again, not only what changed: a ready report may come from the
    // document before the one now loading, and the assignments are harmless twice.
    m_documentReady = true;
    forgetPushedValues();
    pushChanges();
}

void YouTubePlayerView::installRootClassScript(bool fullScreen)
{
    QWebEngineScriptCollection& scripts = page()->scripts();
    for (const QWebEngineScript& old : scripts.find(QStringLiteral("qm-root-class"))) {
        scripts.remove(old);
    }
    scripts.insert(WatchPageScripts::rootClass(fullScreen));
}

void YouTubePlayerView::applyChromeBackground(bool fullScreen)
{
    page()->setBackgroundColor(fullScreen ? QColor(Qt::black) : palette().color(QPalette::Window));
}

void YouTubePlayerView::evaluate(const QString& script, quint32 world)
{
    // The journal's words and the player commands are for the site's pages
    // only; a document of another host comes back with a fresh load, which
    // pushes everything again. The page itself checks once more, for a
    // document that changed while the script was on its way.
    if (!showsSitePage()) {
        return;
    }
    page()->runJavaScript(WatchPageScripts::onSitePagesOnly(script, WatchPageScripts::sitePages(false)), world);
}

void YouTubePlayerView::followControls(const QJsonValue& band)
{
    // Two fractions in order, or the controls are out of sight.
    std::pair<double, double> controls{0, 0};
    const QJsonArray pair = band.toArray();
    if (pair.size() == 2 && pair.at(0).isDouble() && pair.at(1).isDouble()) {
        const double top = pair.at(0).toDouble();
        const double bottom = pair.at(1).toDouble();
        if (top >= 0 && bottom <= 1 && top < bottom) {
            controls = {top, bottom};
        }
    }
    if (controls != m_controls) {
        m_controls = controls;
        emit controlsMoved(controls.first, controls.second);
    }
}

void YouTubePlayerView::handleMessage(const QString& name, const QJsonValue& body)
{
    if (name == QStringLiteral("timeUpdate")) {
        const QJsonValue time = body.toObject().value(QStringLiteral("currentTime"));
        if (body.isObject() && time.isDouble()) {
            followControls(body.toObject().value(QStringLiteral("controls")));
            emit timeUpdated(time.toDouble());
        }
    } else if (name == QStringLiteral("playerReady")) {
        // The page's scripts run once its document is parsed; a page whose
        // images or frames never finish loading never reports loadFinished.
        // Its document is committed by now, and with it the video it plays.
        followSite();
        pushAllToReadyDocument();
        emit playerReady();
    } else if (name == QStringLiteral("playerError")) {
        const QJsonObject object = body.toObject();
        const QJsonValue code = object.value(QStringLiteral("code"));
        const QJsonValue detail = object.value(QStringLiteral("detail"));
        const double number = code.isDouble() ? code.toDouble() : -1;
        const int truncated = std::isfinite(number) && std::fabs(number) < 2.0e9 ? int(number) : -1;
        emit playerError(truncated, detail.isString() ? detail.toString() : QString());
    } else if (name == QStringLiteral("captionsLoaded")) {
        if (!body.isArray()) {
            return;
        }
        const QJsonArray items = body.toArray();
        QList<CaptionCue> cues;
        for (const QJsonValue& item : items) {
            if (!item.isObject()) {
                return;
            }
            const QJsonObject object = item.toObject();
            const QJsonValue start = object.value(QStringLiteral("start"));
            const QJsonValue duration = object.value(QStringLiteral("dur"));
            const QJsonValue text = object.value(QStringLiteral("text"));
            // The page's text is cleaned as a downloaded track's is; nothing left, no cue.
            const QString cleaned = TextTrim::spacesAndTabs(CaptionText::cleaned(text.toString()));
            if (!start.isDouble() || !duration.isDouble() || !text.isString() || cleaned.isEmpty()) {
                continue;
            }
            CaptionCue cue;
            cue.start = start.toDouble();
            cue.duration = duration.toDouble();
            cue.text = cleaned;
            cues.append(cue);
        }
        emit captionsLoaded(cues);
    } else if (name == QStringLiteral("wordClicked")) {
        if (const auto parsed = wordAndPoint(body)) {
            emit wordClicked(parsed->first, parsed->second);
        }
    } else if (name == QStringLiteral("videoAreaClicked")) {
        emit videoAreaClicked();
    } else if (name == QStringLiteral("toggleNativeFullScreen")) {
        // Only the user puts the window in full screen: the page's request
        // counts right after the user's own click or key in this view.
        if (m_input->consume()) {
            emit toggleNativeFullScreenRequested();
        }
    } else if (name == QStringLiteral("autoHighlightWord")) {
        if (m_suppressAutoHighlight) {
            return;
        }
        if (const auto parsed = wordAndPoint(body)) {
            emit autoHighlightedWord(parsed->first, parsed->second);
        }
    }
}
