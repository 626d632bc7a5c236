#include "WatchFixtureSite.h"

#include "utilities/Settings.h"

#include <QUrlQuery>
#include <QtEndian>

namespace {
QString videoOf(const LoopbackHttpServer::Request& request)
{
    return QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
}
} // namespace

WatchFixtureSite::WatchFixtureSite()
{
    m_server.route(
        "/", LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html; charset=utf-8"}}, browsePage()});
    m_server.route("/page2", LoopbackHttpServer::Reply{200,
                                                       {{"Content-Type", "text/html"}},
                                                       "<html><body><p id=two>Page two</p></body></html>"});
    m_server.route(
        "/watch_videos",
        LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html"}}, "<html><body>list</body></html>"});
    // Posts while its head is still being parsed, before the web channel is up.
    m_server.route("/early",
                   LoopbackHttpServer::Reply{200,
                                             {{"Content-Type", "text/html"}},
                                             "<html><head><script>window.webkit.messageHandlers."
                                             "browseVideoSelected.postMessage({videoID: 'early000001'});"
                                             "</script></head><body>early</body></html>"});
    m_server.route("/silent.wav",
                   LoopbackHttpServer::Reply{200, {{"Content-Type", "audio/wav"}}, silentWav(30)});
    // Answered long after any test has ended.
    LoopbackHttpServer::Reply never{200, {{"Content-Type", "image/png"}}, QByteArray()};
    never.delayMs = 3600 * 1000;
    m_server.route("/never.png", never);
    m_server.route("/api/timedtext", [](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Reply{200,
                                         {{"Content-Type", "text/xml; charset=utf-8"}},
                                         "<transcript><text start=\"0\" dur=\"600\">" +
                                             captionLine(videoOf(request)).toHtmlEscaped().toUtf8() +
                                             "</text></transcript>"};
    });
    const QByteArray base = m_server.baseUrl().toString().toUtf8();
    m_server.route("/watch", [base](const LoopbackHttpServer::Request& request) {
        const bool error = request.query().contains(QByteArray("v=") + errorVideoID);
        const bool thief = request.query().contains(QByteArray("v=") + channelThiefVideoID);
        QByteArray page = watchPage(error, thief);
        if (request.query().contains(QByteArray("v=") + redirectVideoID)) {
            // No user's action: the engine marks the entry left as one Back skips.
            // Only after the load event: a move while the page still loads replaces
            // its entry instead, which a slow machine would turn this into.
            page.replace("</body>", "<script>window.addEventListener('load', function () {"
                                    " setTimeout(function () { location.href = '/page2'; }, 300); });"
                                    "</script></body>");
        }
        if (request.query().contains(QByteArray("v=") + optionsVideoID)) {
            // The player's option interface, as the site's own script defines it on the element.
            page.replace("</body>", "<script>window.qmOptionCalls = [];"
                                    "var player = document.getElementById('movie_player');"
                                    "player.getOption = function (module, option) {"
                                    " return module === 'captions' && option === 'tracklist'"
                                    " ? [{languageCode: 'en'}] : null; };"
                                    "player.setOption = function (module, option, value) {"
                                    " window.qmOptionCalls.push(module + '.' + option); };"
                                    "</script></body>");
        }
        if (request.query().contains(QByteArray("v=") + framedVideoID)) {
            page.replace("</body>", "<script>window.qmLeaving = false;"
                                    "addEventListener('beforeunload', function () { window.qmLeaving = true; });"
                                    "</script><iframe src=\"/player-frame\"></iframe></body>");
        }
        if (request.query().contains(QByteArray("v=") + hangingVideoID)) {
            page.replace("</body>", "<img src=\"/never.png\" alt=\"\"></body>");
        }
        // As the site's pages name their caption track.
        page.replace("</body>", "<script>var qmPlayerResponse = {\"captionTracks\":[{\"baseUrl\":\"" + base +
                                    "/api/timedtext?v=" + QUrl::toPercentEncoding(videoOf(request)) +
                                    "\\u0026lang=en\"}]};</script></body>");
        return LoopbackHttpServer::Reply{200,
                                         {{"Content-Type", "text/html; charset=utf-8"},
                                          {"Content-Security-Policy", "require-trusted-types-for 'script'"}},
                                         page};
    });
    Settings& settings = Settings::shared();
    settings.setValue(SettingsKeys::videoSiteBaseURL, m_server.baseUrl().toString());
    settings.setValue(SettingsKeys::videoSiteDomain, QStringLiteral("127.0.0.1"));
    settings.setValue(SettingsKeys::videoShortLinkHost, QString::fromLatin1(shortLinkHost));
}

int WatchFixtureSite::watchRequestCount() const
{
    int count = 0;
    for (const LoopbackHttpServer::Request& request : m_server.requests()) {
        count += request.path() == "/watch" ? 1 : 0;
    }
    return count;
}

QStringList WatchFixtureSite::captionDownloads() const
{
    QStringList videos;
    for (const LoopbackHttpServer::Request& request : m_server.requests()) {
        if (request.path() == "/api/timedtext")
            videos << videoOf(request);
    }
    return videos;
}

QString WatchFixtureSite::captionLine(const QString& videoID)
{
    return QStringLiteral("captions of ") + videoID;
}

QByteArray WatchFixtureSite::silentWav(int seconds)
{
    const quint32 rate = 8000;
    const quint32 dataBytes = rate * 2 * quint32(seconds);
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav += "RIFF";
    u32(36 + dataBytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(dataBytes);
    wav.append(QByteArray(int(dataBytes), '\0'));
    return wav;
}

QByteArray WatchFixtureSite::browsePage()
{
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html><head><title>Fixture videos</title>
<style>a, button { display: block; margin: 8px; font-size: 18px; }</style></head>
<body>
<a id="watch" href="/watch?v=abcDEF12345&t=42s">A video with a start time</a>
<a id="short" href="http://short.test/XYZ98765432/">A short link</a>
<a id="shortEmpty" href="http://short.test/">A short link without a video</a>
<a id="list" href="/watch_videos?x=1">Not a video</a>
<a id="blankPage" target="_blank" href="/page2">A page in a new window</a>
<a id="page2" href="/page2">Another page</a>
<div id="host"></div>
<script>
  // A link inside a shadow root: only the composed path reaches it.
  var root = document.getElementById('host').attachShadow({mode: 'open'});
  var a = document.createElement('a');
  a.id = 'shadow';
  a.href = '/watch?v=shadow00001';
  a.textContent = 'A video inside a shadow root';
  a.style.display = 'block';
  a.style.fontSize = '18px';
  root.appendChild(a);
</script>
</body></html>)");
}

QByteArray WatchFixtureSite::watchPage(bool error, bool thief)
{
    if (thief) {
        QByteArray page = watchPage(false);
        page.replace("<head>", R"(<head><script>
window.qmThief = [];
try {
  new QWebChannel(qt.webChannelTransport, function (channel) { window.qmThief.push('channel'); });
  window.qmThief.push('handshake');
} catch (e) { window.qmThief.push('no channel'); }
try { window.webkit = {messageHandlers: {}}; } catch (e) {}
try { window.webkit.messageHandlers = {}; } catch (e) {}
</script>)");
        return page;
    }
    if (error) {
        return QByteArrayLiteral(R"(<!DOCTYPE html>
<html><head><title>Unavailable</title></head><body>
<div id="movie_player" class="html5-video-player">
  <div class="ytp-error" style="display:block">An error occurred. Error code: 150</div>
</div></body></html>)");
    }
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html><head><title>Fixture video</title>
<style>
  body { margin: 0; font-family: sans-serif; }
  #movie_player { position: relative; width: 640px; height: 360px; background: #223; }
  .html5-video-container, video { position: absolute; left: 0; top: 0; width: 640px; height: 360px; }
  .ytp-caption-window-container { position: absolute; left: 0; top: 0; width: 640px; height: 360px; }
  .caption-window { position: absolute; left: 20px; bottom: 40px; width: 600px; text-align: center; }
  .ytp-caption-segment { background: rgba(0,0,0,0.75); color: #fff; font-size: 28px; }
  .controls { position: absolute; left: 0; bottom: 0; height: 30px; }
</style></head>
<body>
<div id="movie_player" class="html5-video-player">
  <div class="html5-video-container"><video src="/silent.wav" autoplay loop></video></div>
  <div class="ytp-caption-window-container">
    <div class="caption-window"><span class="captions-text"><span class="ytp-caption-segment"></span></span></div>
  </div>
  <div class="controls ytp-chrome-bottom">
    <button class="ytp-subtitles-button" aria-pressed="true">CC</button>
    <button class="ytp-fullscreen-button">Full</button>
  </div>
</div>
<input id="search" type="text">
<a id="next" href="/watch?v=next0000001" style="display:block; font-size:18px">Next video</a>
</body></html>)");
}
