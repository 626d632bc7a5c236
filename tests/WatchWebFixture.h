#pragma once

#include "AppWordLevels.h"
#include "FakeCaptionSource.h"
#include "FakeWordLookup.h"
#include "LoopbackHttpServer.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "TestKeychain.h"
#include "TestSpeakers.h"
#include "WatchFixtureSite.h"
#include "WebViewScript.h"

#include "services/ai/AIConfigStore.h"
#include "services/watch/VideoSiteAddresses.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "services/watch/WordHighlightData.h"
#include "views/watch/WatchPageScripts.h"
#include "views/watch/WatchWebPages.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubeBrowseView.h"
#include "views/watch/YouTubeTabView.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>
#include <vector>

// What the web view tests share: the stand-in video site on 127.0.0.1 with
// another host beside it, word lists for the player pages, the Watch tab on
// the real web views, and the waits and scripts that reach into a page.

// The app's own script world in the player page: its word levels, the
// journal's words and the learner's level.
inline constexpr quint32 appWorld = WatchPageScripts::captionWorld;

// A page's loads and its first reports, on a machine busy with other test
// processes: the render processes start slowly there, so these waits are long.
inline constexpr int pageWaitMs = 60000;

// Waits for the script to give true.
inline bool waitJs(QWebEngineView* view, const QString& condition,
                   quint32 world = QWebEngineScript::MainWorld, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return evalJs(view, condition, world).toBool(); }, timeoutMs);
}

// What a page that sends no reports shows of itself: whether the view's own
// scripts ran in its document (they set up the web channel's end), whether
// the channel's transport is there, and how far the video has played.
inline QByteArray reportsState(QWebEngineView* view)
{
    const QString channelEnd =
        evalJs(view,
               QStringLiteral("[typeof window.webkit, typeof qt !== 'undefined' && !!qt.webChannelTransport]"
                              ".join(',')"),
               WatchPageScripts::channelWorld)
            .toString();
    const QString video =
        evalJs(view, QStringLiteral("(function () { var v = document.querySelector('video');"
                                    " return v ? String(v.currentTime) : 'none'; })()"))
            .toString();
    return QStringLiteral(
               "no report; page %1, process %2; the view's handlers, the transport: %3; video at %4")
        .arg(view->url().toString())
        .arg(view->page()->renderProcessPid())
        .arg(channelEnd, video)
        .toUtf8();
}

inline QPoint centreOf(QWebEngineView* view, const QString& selectorScript,
                       quint32 world = QWebEngineScript::MainWorld)
{
    const QVariantList box = evalJs(view,
                                    QStringLiteral("(function(){var r=(%1).getBoundingClientRect();return "
                                                   "[r.left+r.width/2,r.top+r.height/2];})()")
                                        .arg(selectorScript),
                                    world)
                                 .toList();
    return box.size() == 2 ? QPoint(int(box[0].toDouble()), int(box[1].toDouble())) : QPoint(-1, -1);
}

// Until the renderer has its first frame on screen, the engine drops the
// input it is sent, and a click made then is lost: move the pointer over the
// page until the page itself reports a move, then the view takes clicks.
inline bool waitForInput(QWebEngineView* view)
{
    evalJs(view,
           QStringLiteral("if (!window.qmTestInput) { window.qmTestInput = 0; "
                          "document.addEventListener('mousemove', function () { window.qmTestInput++; }, "
                          "true); } true"));
    return QTest::qWaitFor(
        [&] {
            QWidget* input = view->focusProxy();
            if (!input) {
                return false;
            }
            for (const QPoint at : {QPoint(2, 2), QPoint(3, 3)}) {
                QMouseEvent move(QEvent::MouseMove, at, input->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(input, &move);
            }
            return evalJs(view, QStringLiteral("window.qmTestInput > 0")).toBool();
        },
        30000);
}

inline QString jsString(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// The caption words the app drew, as its own world holds them: the page's
// scripts reach none of them.
inline QString spanOf(const QString& word)
{
    return QStringLiteral("window.qmCaptionWordSpans().find(function(s){return s.textContent===%1;})")
        .arg(jsString(word));
}

inline bool isTinted(QWebEngineView* view, const QString& word)
{
    return evalJs(view, spanOf(word) + QStringLiteral(".style.background.indexOf('90, 160, 220') >= 0"),
                  appWorld)
        .toBool();
}

// Waits for the app to have drawn this many caption words.
inline bool wordsDrawn(QWebEngineView* view, int count)
{
    return waitJs(view, QStringLiteral("window.qmCaptionWordSpans().length === %1").arg(count), appWorld);
}

inline void showCaption(QWebEngineView* view, const QString& line)
{
    evalJs(view, QStringLiteral("document.querySelector('.ytp-caption-segment').textContent = %1;")
                     .arg(jsString(line)));
}

// Time stands still, a little ahead of the system's, while a real input and
// the page's answer to it travel: how long that takes on a busy machine
// decides nothing.
struct StillClock : ManualClock
{
    StillClock() { advance(SystemClock().monotonicMs() + 100); }
};

// A browse view on screen with its first page on the way, and the videos
// it chose; the tests bind its parts by name.
struct ShownBrowseView
{
    YouTubeBrowseView view{WatchWebProfile::shared()};
    QSignalSpy loaded{view.page(), &QWebEnginePage::loadFinished};
    QSignalSpy selected{&view, &YouTubeBrowseView::videoSelected};

    ShownBrowseView()
    {
        view.resize(800, 600);
        view.show();
    }
};

// The stand-in video site and another host, the word lists, and the Watch
// tab made on them; each test class of the web views derives from it.
class WatchWebFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

protected:
    // The Watch tab on the real web views; captions and lookups answered here.
    // Captions of a video listed in byVideo are its own; others get captions.
    std::unique_ptr<YouTubeTabView> makeTab(bool fullScreen, const QList<CaptionCue>& captions,
                                            const QHash<QString, QList<CaptionCue>>& byVideo = {});
    std::unique_ptr<YouTubeTabView> makeTabWith(bool fullScreen, FakeCaptionSource::Answer captions);

    std::unique_ptr<WatchFixtureSite> m_site;
    // Another host on 127.0.0.2 whose page forges the app's messages.
    std::unique_ptr<LoopbackHttpServer> m_otherHost;
    QTemporaryDir m_lists;
    std::unique_ptr<WordHighlightData> m_levels;
    // The word levels and AI settings the Watch tab gets in the app.
    std::unique_ptr<WordHighlightData> m_appLevels;
    AIConfigStore m_aiConfig{testKeychain()};
    WatchAutoPopupsStore m_autoPopups;
    // What the tabs of makeTab asked of the window.
    int m_fullScreenToggles = 0;
    int m_fullScreenLeaves = 0;
    // The videos whose captions the tabs made by makeTab asked for, in order.
    QStringList m_captionRequests;
    std::vector<std::unique_ptr<FakeCaptionSource>> m_captionSources;
    FakeWordLookup m_silentDictionary;

private:
    static QByteArray list(int length, const QHash<int, QByteArray>& placed, bool withCounts)
    {
        QByteArray out;
        for (int rank = 1; rank <= length; ++rank) {
            out += placed.value(rank, "w" + QByteArray::number(rank));
            out += withCounts ? " 1\n" : "\n";
        }
        return out;
    }
};

inline void WatchWebFixture::initTestCase()
{
    m_site = std::make_unique<WatchFixtureSite>();
    m_otherHost = std::make_unique<LoopbackHttpServer>(QStringLiteral("127.0.0.2"));
    m_otherHost->route("/", LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html"}}, R"(<!DOCTYPE html>
<html><body><p id="other">Another site</p><script>
window.qmSaw = [typeof window.webkit, typeof window.qt, typeof window.QWebChannel].join(',');
window.forge = function () {
  var names = ['wordClicked', 'timeUpdate', 'browseVideoSelected', 'toggleNativeFullScreen'];
  var bodies = [{word: 'forged'}, {currentTime: 99}, {videoID: 'forged00001'}, {}];
  for (var i = 0; i < names.length; i++) {
    try { window.webkit.messageHandlers[names[i]].postMessage(bodies[i]); } catch (e) {}
  }
  return true;
};
window.forge();
</script></body></html>)"});
    // hello 1, beautiful 3, castle 4, garden 5, be 1 ("it's" reads as be).
    QFile google(m_lists.filePath(WordHighlightData::googleListName));
    QVERIFY(google.open(QIODevice::WriteOnly));
    google.write(list(
        8000, {{10, "hello"}, {2, "be"}, {3500, "beautiful"}, {6000, "castle"}, {7999, "study"}}, false));
    google.close();
    QFile frequency(m_lists.filePath(WordHighlightData::frequencyListName));
    QVERIFY(frequency.open(QIODevice::WriteOnly));
    frequency.write(list(30000, {{29000, "garden"}, {20, "line"}, {12000, "another"}, {5000, "café"}}, true));
    frequency.close();
    m_levels =
        std::make_unique<WordHighlightData>(m_lists.path(), [](const QString&) { return std::nullopt; });
}

inline std::unique_ptr<YouTubeTabView>
WatchWebFixture::makeTab(bool fullScreen, const QList<CaptionCue>& captions,
                         const QHash<QString, QList<CaptionCue>>& byVideo)
{
    return makeTabWith(fullScreen, [this, captions, byVideo](const QString& id, QObject*,
                                                             CaptionSource::Completion completion) {
        m_captionRequests << id;
        completion(byVideo.value(id, captions));
    });
}

inline std::unique_ptr<YouTubeTabView> WatchWebFixture::makeTabWith(bool fullScreen,
                                                                    FakeCaptionSource::Answer captions)
{
    m_captionRequests.clear();
    // Each tab its own source, kept as long as the test object so that none goes before its tab.
    auto source = std::make_unique<FakeCaptionSource>();
    source->videoIDOf = [](const QString& text) { return VideoSiteAddresses::videoIDOfReference(text); };
    source->answer = std::move(captions);
    YouTubeTabView::Services services;
    services.session.captions = source.get();
    m_captionSources.push_back(std::move(source));
    // The player pages colour captions by the shipped lists, read at the first, as in the app.
    services.pages = WatchWebPages::factory([this]() -> WordHighlightData& {
        if (!m_appLevels)
            m_appLevels = appWordLevels();
        return *m_appLevels;
    });
    services.aiConfig = &m_aiConfig;
    services.displayLemmatizer = &appLemmatizer();
    services.speakers = &testSpeakers();
    services.autoPopups = &m_autoPopups;
    services.siteBase = m_site->server().baseUrl();
    // The learner's level stays B1.
    services.session.difficulty = m_levels.get();
    services.toggleNativeFullScreen = [this] { ++m_fullScreenToggles; };
    services.leaveNativeFullScreen = [this] { ++m_fullScreenLeaves; };
    // Lookups never answer: a card shows its word while it loads.
    services.popup.lookup = &m_silentDictionary;
    // No insight road: the panel asks for no AI insight.
    auto tab = std::make_unique<YouTubeTabView>(services, MainWindowCallbacks{}, fullScreen);
    tab->resize(900, 640);
    tab->show();
    return tab;
}

// The main of a web view test: the web engine wants its contexts shared
// before the application object is made.
#define WATCH_WEB_TEST_MAIN(TestClass)                                                                       \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        TestEnvironment::setUp();                                                                            \
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                              \
        QApplication app(argc, argv);                                                                        \
        TestClass tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
