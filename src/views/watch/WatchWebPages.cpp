#include "views/watch/WatchWebPages.h"

#include "models/CEFRLevel.h"
#include "views/watch/WatchWebNavigator.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubeBrowseView.h"
#include "views/watch/YouTubePlayerView.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <unistd.h>

namespace {
template <typename Page> void follow(Page* page, QWebEngineView* view, WatchWebNavigator* navigator)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    navigator->attach(view);
    QObject::connect(navigator, &WatchWebNavigator::canGoBackChanged, page, &WatchPage::navigationChanged);
    QObject::connect(navigator, &WatchWebNavigator::canGoForwardChanged, page, &WatchPage::navigationChanged);
}

class BrowseWebPage : public WatchPage
{
public:
    explicit BrowseWebPage(std::function<void(const QString&)> onVideoSelected)
        : m_navigator(new WatchWebNavigator(this)), m_view(new YouTubeBrowseView(WatchWebProfile::shared()))
    {
        setObjectName(QStringLiteral("watchBrowsePage"));
        m_view->setNavigator(m_navigator);
        follow(this, m_view, m_navigator);
        // Queued by the view, so the tab may replace this page from here.
        connect(m_view, &YouTubeBrowseView::videoSelected, this,
                [onVideoSelected = std::move(onVideoSelected)](const QString& id) { onVideoSelected(id); });
        connect(m_view, &YouTubeBrowseView::renderProcessStopped, this, &WatchPage::pageStopped);
        connect(m_view, &YouTubeBrowseView::renderProcessResumed, this, &WatchPage::pageResumed);
    }

    bool canGoBack() const override { return m_navigator->canGoBack(); }
    bool canGoForward() const override { return m_navigator->canGoForward(); }
    bool goBack() override { return m_navigator->goBack(); }
    void goForward() override { m_navigator->goForward(); }
    void reload() override { m_navigator->reload(); }

private:
    WatchWebNavigator* m_navigator;
    YouTubeBrowseView* m_view;
};

class PlayerWebPage : public WatchPlayerPage
{
public:
    PlayerWebPage(const QString& videoID, WordHighlightData& levels)
        : m_navigator(new WatchWebNavigator(this)),
          m_view(new YouTubePlayerView(videoID, m_state, levels, WatchWebProfile::shared()))
    {
        setObjectName(QStringLiteral("watchPlayerPage"));
        m_view->setNavigator(m_navigator);
        follow(this, m_view, m_navigator);
        connect(m_view, &YouTubePlayerView::timeUpdated, this, &WatchPlayerPage::timeUpdate);
        connect(m_view, &YouTubePlayerView::controlsMoved, this, &WatchPlayerPage::controlsMoved);
        connect(m_view, &YouTubePlayerView::playerError, this, [this] { emit playerError(); });
        connect(m_view, &YouTubePlayerView::renderProcessStopped, this, &WatchPage::pageStopped);
        connect(m_view, &YouTubePlayerView::renderProcessResumed, this, &WatchPage::pageResumed);
        connect(m_view, &YouTubePlayerView::captionsLoaded, this, &WatchPlayerPage::captionsLoaded);
        connect(m_view, &YouTubePlayerView::wordClicked, this, &WatchPlayerPage::wordClicked);
        connect(m_view, &YouTubePlayerView::videoAreaClicked, this, &WatchPlayerPage::videoAreaClicked);
        connect(m_view, &YouTubePlayerView::toggleNativeFullScreenRequested, this,
                &WatchPlayerPage::toggleNativeFullScreen);
        connect(m_view, &YouTubePlayerView::autoHighlightedWord, this, &WatchPlayerPage::autoHighlightedWord);
        connect(m_view, &YouTubePlayerView::siteChanged, this, &WatchPlayerPage::siteChanged);
        connect(m_view, &YouTubePlayerView::videoShown, this, &WatchPlayerPage::videoShown);
    }

    bool canGoBack() const override { return m_navigator->canGoBack(); }
    bool canGoForward() const override { return m_navigator->canGoForward(); }
    bool goBack() override { return m_navigator->goBack(); }
    void goForward() override { m_navigator->goForward(); }
    void reload() override { m_navigator->reload(); }

    void pause() override
    {
        ++m_state.pauseTrigger;
        m_view->update(m_state);
    }
    void setKnownWords(const QSet<QString>& words) override
    {
        m_state.knownJournalWords = words;
        m_view->update(m_state);
    }
    void setLearnerOrdinal(int ordinal) override
    {
        const QList<CEFRLevel>& levels = CEFRLevels::allCases();
        m_state.cefrUserLevel = levels.at(std::clamp(ordinal, 1, int(levels.size())) - 1);
        m_view->update(m_state);
    }
    void setSuppressAutoHighlight(bool suppress) override
    {
        m_view->setSuppressWebViewAutoHighlight(suppress);
    }
    void setWindowFullScreen(bool fullScreen) override
    {
        m_state.isWindowFullScreen = fullScreen;
        m_view->update(m_state);
    }

private:
    YouTubePlayerView::State m_state;
    WatchWebNavigator* m_navigator;
    YouTubePlayerView* m_view;
};
} // namespace

bool WatchWebPages::engineRefusesToStart(bool isRoot, bool disableSandboxSet,
                                         const std::optional<QString>& chromiumFlags, const QStringList& arguments)
{
    if (!isRoot || disableSandboxSet)
        return false;
    QStringList flags;
    if (chromiumFlags) {
        flags = chromiumFlags->split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    } else {
        const qsizetype marker =
            arguments.indexOf(QRegularExpression(QStringLiteral("^--webEngineArgs$"),
                                                 QRegularExpression::CaseInsensitiveOption));
        if (marker >= 0)
            flags = arguments.mid(marker + 1);
    }
    for (const QString& flag : flags) {
        if (flag == QLatin1String("--no-sandbox") || flag == QLatin1String("-no-sandbox"))
            return false;
    }
    return true;
}

bool WatchWebPages::engineRefusesToStart()
{
    const char* flagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
    return engineRefusesToStart(geteuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                                qEnvironmentVariableIsSet(flagsVariable)
                                    ? std::optional<QString>(qEnvironmentVariable(flagsVariable))
                                    : std::nullopt,
                                QCoreApplication::arguments());
}

WatchPageFactory WatchWebPages::factory(WordLevels levels)
{
    WatchPageFactory factory;
    if (engineRefusesToStart()) {
        factory.unavailableReason =
            QStringLiteral("Its web pages need a sandbox that does not start for the root user. "
                           "Start Quillomarch as your own user to watch videos.");
        return factory;
    }
    factory.makeBrowsePage = [](std::function<void(const QString&)> onVideoSelected) -> WatchPage* {
        return new BrowseWebPage(std::move(onVideoSelected));
    };
    factory.makePlayerPage = [levels = std::move(levels)](const QString& videoID) -> WatchPlayerPage* {
        return new PlayerWebPage(videoID, levels());
    };
    return factory;
}
