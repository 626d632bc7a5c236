/*
 * Exercises the caption service and its site-address helpers: finding a video ID in typed
 * references and in navigation addresses, building a watch page, locating a caption address inside
 * a watch page, cleaning caption text, reading XML and JSON tracks, and downloading them end to
 * end. initTestCase points the shared Settings at the loopback server, so every site address the
 * service builds or accepts resolves to m_server. Most checks are data-driven pairs, where a _data
 * method fills rows and its partner compares one call against the row's expected string. The fetch
 * checks install routes on m_server, drive the asynchronous fetchCaptions through fetchNow, and
 * then inspect the requests the server recorded.
 */
#include "TestHttp.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "services/watch/CaptionText.h"
#include "services/watch/VideoSiteAddresses.h"
#include "services/watch/YouTubeCaptionService.h"
#include "utilities/Settings.h"

#include <QSemaphore>
#include <QtTest>

#include <optional>

namespace {
// Runs fetchCaptions synchronously by spinning the event loop until the completion sets done, or
// until 10 seconds pass. On a timeout the macro records the failure and result stays an empty cue
// list.
CaptionFetchResult fetchNow(const QString& videoID)
{
    bool done = false;
    CaptionFetchResult result = QList<CaptionCue>();
    // The completion is tied to this stack object, which lives until the wait below ends, so the
    // reply can still be delivered.
    QObject context;
    YouTubeCaptionService::fetchCaptions(testHttp(), videoID, &context, [&](const CaptionFetchResult& r) {
        result = r;
        done = true;
    });
    // QTRY macros return void on failure, so they cannot sit directly in a function that returns
    // CaptionFetchResult. The immediately called lambda gives them a void scope.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
    return result;
}

// Renders cues as "start+duration text" joined by " | ", so one string compares a whole list. For
// example, a cue at 1.5 lasting 3 with text "Hello there" gives "1.5+3 Hello there". QString::arg
// on a double drops trailing zeros, so 3.0 prints as "3", and an empty list gives "".
QString cueSummary(const QList<CaptionCue>& cues)
{
    QStringList parts;
    for (const CaptionCue& cue : cues) {
        parts << QStringLiteral("%1+%2 %3").arg(cue.start).arg(cue.duration).arg(cue.text);
    }
    return parts.join(QStringLiteral(" | "));
}
} // namespace

// Video references, caption addresses in a watch page, the cleaning of
// caption text, both track forms, and the downloads against a loopback site.
class TestCaptionService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void videoIDOfReference_data();
    void videoIDOfReference();
    void videoIDOfNavigation_data();
    void videoIDOfNavigation();
    void watchPageEscapesTheID();
    void captionURL_data();
    void captionURL();
    void cleanedText_data();
    void cleanedText();
    void parse_data();
    void parse();
    void entities_data();
    void entities();
    void fetch_data();
    void fetch();
    void goneContextHearsNothing();

private:
    // Shared by every test; its routes and recorded requests persist between tests unless cleared.
    LoopbackHttpServer m_server;
};

void TestCaptionService::initTestCase()
{
    // Settings is process-wide, so these values hold for all later tests. Site addresses, the
    // domain the caption host is checked against, and the short-link host all point at the
    // loopback server or a test name.
    Settings& settings = Settings::shared();
    settings.setValue(SettingsKeys::videoSiteBaseURL, m_server.baseUrl().toString());
    settings.setValue(SettingsKeys::videoSiteDomain, QStringLiteral("127.0.0.1"));
    settings.setValue(SettingsKeys::videoShortLinkHost, QStringLiteral("short.test"));
}

void TestCaptionService::videoIDOfReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("id"); // "<none>": no ID

    QTest::newRow("bare ID") << "dQw4w9WgXcQ"
                             << "dQw4w9WgXcQ";
    QTest::newRow("bare ID with spaces and tabs") << " \tdQw4w9WgXcQ  "
                                                  << "dQw4w9WgXcQ";
    QTest::newRow("bare ID of other letters")
        << QString::fromUtf8("ÄbcdéfGhi_-") << QString::fromUtf8("ÄbcdéfGhi_-");
    // Eleven characters are not enough for a bare ID. The full stops make this read as an address,
    // and with no matching host it yields nothing.
    QTest::newRow("11 characters with a full stop is an address") << "abc.def.ghi"
                                                                  << "<none>";
    QTest::newRow("short link") << "https://short.test/abcDEF12345?t=3"
                                << "abcDEF12345";
    QTest::newRow("short link without a path") << "https://short.test/"
                                               << "<none>";
    // When v repeats, the first value is taken and other query items are ignored.
    QTest::newRow("watch address") << "https://127.0.0.1/watch?feature=x&v=abcDEF12345&v=second"
                                   << "abcDEF12345";
    QTest::newRow("watch address without v") << "https://127.0.0.1/watch?x=1"
                                             << "<none>";
    QTest::newRow("empty v is no video") << "https://127.0.0.1/watch?v="
                                         << "<none>";
    // A reference without a scheme is still read as an address on the site.
    QTest::newRow("no scheme") << "127.0.0.1/watch?v=abcDEF12345"
                               << "abcDEF12345";
    QTest::newRow("another site") << "https://example.test/watch?v=abcDEF12345"
                                  << "<none>";
    QTest::newRow("empty") << ""
                           << "<none>";
}

void TestCaptionService::videoIDOfReference()
{
    QFETCH(QString, reference);
    QFETCH(QString, id);
    QCOMPARE(YouTubeCaptionService::extractVideoID(reference).value_or(QStringLiteral("<none>")), id);
}

void TestCaptionService::videoIDOfNavigation_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("id");

    // The port is ignored when the host is matched, and the other query items are ignored too.
    QTest::newRow("watch page") << "http://127.0.0.1:9/watch?v=abcDEF12345&t=42s"
                                << "abcDEF12345";
    // Any path that merely begins with /watch counts, and the ID is not length-checked here.
    QTest::newRow("any path starting /watch") << "http://127.0.0.1/watchlater?v=abc"
                                              << "abc";
    QTest::newRow("/watch_videos without v loads") << "http://127.0.0.1/watch_videos?x=1"
                                                   << "<none>";
    QTest::newRow("empty v is no video") << "http://127.0.0.1/watch?v="
                                         << "<none>";
    // For a short link, the ID is the whole path with its leading and trailing slashes stripped,
    // so inner slashes survive.
    QTest::newRow("short link: the whole path without outer slashes") << "http://short.test/abc/def/"
                                                                      << "abc/def";
    QTest::newRow("short link trailing slash") << "http://short.test/XYZ98765432/"
                                               << "XYZ98765432";
    QTest::newRow("short link without a path") << "http://short.test/"
                                               << "<none>";
    QTest::newRow("other page of the site") << "http://127.0.0.1/results?v=abc"
                                            << "<none>";
    QTest::newRow("another site") << "http://example.test/watch?v=abc"
                                  << "<none>";
}

void TestCaptionService::videoIDOfNavigation()
{
    QFETCH(QString, url);
    QFETCH(QString, id);
    QCOMPARE(VideoSiteAddresses::videoIDOfNavigation(QUrl(url)).value_or(QStringLiteral("<none>")), id);
}

void TestCaptionService::watchPageEscapesTheID()
{
    // The ID carries &, =, a space and #, which must be percent-encoded in the query. Otherwise
    // they would split it into other items or a fragment, and the round trip at the end would
    // fail. Passing true adds autoplay=1.
    const QUrl url = VideoSiteAddresses::watchPage(QStringLiteral("a&b=c #d"), true);
    QCOMPARE(url.path(), QStringLiteral("/watch"));
    QCOMPARE(QUrlQuery(url).queryItemValue("v", QUrl::FullyDecoded), QStringLiteral("a&b=c #d"));
    QCOMPARE(QUrlQuery(url).queryItemValue("autoplay"), QStringLiteral("1"));
    QCOMPARE(VideoSiteAddresses::videoIDOfNavigation(url).value_or(QString()), QStringLiteral("a&b=c #d"));
}

void TestCaptionService::captionURL_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("url"); // "<none>": no captions

    const QString site = m_server.baseUrl().toString();
    const QString escapedSite = QString(site).replace("/", "\\/");
    QTest::newRow("first marker, escaped")
        << QString::fromUtf8(R"(x"baseUrl":"%1\/api\/timedtext?v=abc\u0026lang=en"y)").arg(escapedSite)
        << site + "/api/timedtext?v=abc&lang=en&fmt=srv3";
    QTest::newRow("an existing format is kept")
        << QString::fromUtf8(R"("baseUrl":"%1/api/timedtext?fmt=vtt&v=abc")").arg(site)
        << site + "/api/timedtext?fmt=vtt&v=abc";
    // The first baseUrl points at an image, not a caption track, so the search has to continue to
    // the later marker.
    QTest::newRow("first marker not captions: later markers tried")
        << QString::fromUtf8(
               R"("baseUrl":"%1/thumb.jpg" ... captionTracks":[{"baseUrl":"%1/api/timedtext?v=b")")
               .arg(site)
        << site + "/api/timedtext?v=b&fmt=srv3";
    QTest::newRow("underscore marker") << QString::fromUtf8(R"("base_url":"%1/caption/track")").arg(site)
                                       << site + "/caption/track?fmt=srv3";
    QTest::newRow("fallback stops at the backslash")
        << QString::fromUtf8(R"(var a = '%1/api/timedtext?v=abc\u0026lang=en';)").arg(site)
        << site + "/api/timedtext?v=abc&fmt=srv3";
    QTest::newRow("no captions") << QStringLiteral("<html>nothing here</html>") << "<none>";
    QTest::newRow("another host is refused")
        << QString::fromUtf8(R"("baseUrl":"https://evil.test/api/timedtext?v=abc")") << "<none>";
    QTest::newRow("a subdomain of the site is taken")
        << QString::fromUtf8(R"("baseUrl":"https://cc.127.0.0.1/api/timedtext?v=abc")")
        << "https://cc.127.0.0.1/api/timedtext?v=abc&fmt=srv3";
    QTest::newRow("a host merely ending in the domain is refused")
        << QString::fromUtf8(R"("baseUrl":"https://evil127.0.0.1/api/timedtext?v=abc")") << "<none>";
    QTest::newRow("fallback in a description on another host is refused")
        << QString::fromUtf8(R"(see https://evil.test/timedtext?x=1 now)") << "<none>";
    QTest::newRow("only http and https")
        << QString::fromUtf8(R"("baseUrl":"httpx://127.0.0.1/timedtext")") << "<none>";
}

void TestCaptionService::captionURL()
{
    QFETCH(QString, page);
    QFETCH(QString, url);
    const std::optional<QUrl> found = YouTubeCaptionService::extractCaptionURL(page);
    QCOMPARE(found ? found->toString() : QStringLiteral("<none>"), url);
}

void TestCaptionService::cleanedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");

    // A word longer than most is shortened to most-1 characters plus an ellipsis, so it still
    // occupies exactly most characters.
    const int most = CaptionText::maxWordLength;
    const QString cut = QString(u'\u2026');
    QTest::newRow("plain text stays") << "Don't  stop, caf\u00e9!" << "Don't  stop, caf\u00e9!";
    QTest::newRow("bell and nul dropped")
        << QStringLiteral("ring") + QChar(0x07) + QStringLiteral("ing a") + QChar(0) + QStringLiteral("bell")
        << "ringing abell";
    QTest::newRow("other controls dropped") << "a\u001bb\u007fc\u0080d\u009fe" << "abcde";
    // Each break character becomes one blank, so "\r\n" yields two: "three  four".
    QTest::newRow("tab and line breaks become blanks")
        << "one\ttwo\nthree\r\nfour\u0085five\u2028six\u2029seven" << "one two three  four five six seven";
    QTest::newRow("right-to-left override and its end dropped")
        << "\u202Edesrever\u202C words after" << "desrever words after";
    QTest::newRow("embeddings, isolates and marks dropped")
        << "\u202Aa\u202Bb\u202Dc\u2066d\u2067e\u2068f\u2069g\u200Eh\u200Fi\u061Cj" << "abcdefghij";
    QTest::newRow("zero-width characters dropped")
        << "zero\u200Bwidth \u200B\u200C\u200D \u2060\uFEFFend" << "zerowidth  end";
    QTest::newRow("soft hyphen dropped") << "hy\u00ADphen" << "hyphen";
    // Dropping the zero-width spaces leaves the blanks around them, giving two adjacent spaces.
    QTest::newRow("a word of only zero-width spaces leaves blanks") << "a \u200B\u200B b" << "a  b";
    QTest::newRow("unpaired surrogates dropped, pairs kept")
        << QString::fromUtf16(u"x\xD800y\xDC00z\U0001F600") << QString::fromUtf16(u"xyz\U0001F600");
    QTest::newRow("combining marks and no-break spaces stay")
        << "e\u0301t\u00E9 a\u00A0b" << "e\u0301t\u00E9 a\u00A0b";
    QTest::newRow("a word of the longest length stays") << QString(most, u'a') << QString(most, u'a');
    QTest::newRow("a longer word is cut with a mark")
        << QString(most + 1, u'a') + " next" << QString(most - 1, u'a') + cut + " next";
    // Only the long word is cut. The words before and after keep their places.
    QTest::newRow("3,000 letters keep the rest of the line")
        << "before " + QString(3000, u'w') + " after" << "before " + QString(most - 1, u'w') + cut + " after";
    // Where the line is split into words: at any white space.
    QTest::newRow("a no-break space ends a word")
        << QString(20, u'a') + "\u00A0" + QString(20, u'b') << QString(20, u'a') + "\u00A0" + QString(20, u'b');
    // Length is measured in code points, so an emoji counts once. most+5 emoji become most-1 emoji
    // plus the ellipsis.
    QTest::newRow("length counts characters, not halves of pairs")
        << QString::fromUtf16(u"\U0001F600").repeated(most + 5) << QString::fromUtf16(u"\U0001F600").repeated(most - 1) + cut;
    QTest::newRow("dropped characters do not count")
        << QString::fromUtf16(u"\u200Ba").repeated(most) << QString(most, u'a');
    QTest::newRow("empty") << "" << "";
}

// Controls, invisible and direction-changing characters and endless words
// never reach a caption line.
void TestCaptionService::cleanedText()
{
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(CaptionText::cleaned(text), cleaned);
    // Cleaning must be a fixed point: running it on already cleaned text changes nothing, which
    // keeps the result stable under a second pass.
    QCOMPARE(CaptionText::cleaned(cleaned), cleaned);
}

void TestCaptionService::parse_data()
{
    QTest::addColumn<QString>("track");
    QTest::addColumn<QString>("cues");

    QTest::newRow("text element with an entity")
        << R"(<transcript><text start="12.5" dur="3">Tom &amp; Jerry</text></transcript>)"
        << "12.5+3 Tom & Jerry";
    // Entities are decoded in a way that also resolves the site's doubled escape: "&amp;#39;" ends
    // as an apostrophe and "&quot;" as a quote.
    QTest::newRow("escaped twice: &amp; first")
        << R"(<text start="1" dur="2">it&amp;#39;s &quot;fine&quot;</text>)"
        << "1+2 it's \"fine\"";
    // "1.2.3" is not a number, so that cue is skipped. A cue of only blanks is dropped, a line
    // feed becomes a space, and the result is ordered by start time.
    QTest::newRow("bad start skipped, line feed to space, sorted")
        << "<text start=\"5\" dur=\"1\">b\nc</text><text start=\"1.2.3\" dur=\"1\">x</text><text start=\"2\" "
           "dur=\"1\"> \t</text><text start=\"0.5\" dur=\"1\">a</text>"
        << "0.5+1 a | 5+1 b c";
    // tStartMs is in milliseconds, so 1500 gives 1.5. A missing dDurationMs defaults to 3 seconds,
    // segments are concatenated, and a segment without utf8 contributes nothing.
    QTest::newRow("json: default duration, joined segments")
        << R"({"events":[{"tStartMs":1500,"segs":[{"utf8":"Hello"},{"utf8":" there"},{"x":1}]}]})"
        << "1.5+3 Hello there";
    QTest::newRow("json: a line break is a blank between words")
        << R"({"events":[{"tStartMs":0,"dDurationMs":500,"segs":[{"utf8":"two\nlines"}]}]})"
        << "0+0.5 two lines";
    QTest::newRow("json: a cue of only a line feed or invisible characters is none")
        << R"({"events":[{"tStartMs":0,"dDurationMs":500,"segs":[{"utf8":"\n"}]},)"
           R"({"tStartMs":1,"segs":[{"utf8":"\u200b\u202e\u0007"}]}]})"
        << "";
    QTest::newRow("json: controls, overrides and long words cleaned")
        << R"({"events":[{"tStartMs":0,"dDurationMs":500,"segs":[{"utf8":"\u202eleft\u0007 \u200b right "},)"
           R"({"utf8":")" + QString(60, u'x') + R"( end"}]}]})"
        << "0+0.5 left  right " + QString(CaptionText::maxWordLength - 1, u'x') + QString(u'\u2026') + " end";
    QTest::newRow("text element: controls and zero-width spaces cleaned")
        << QString::fromUtf16(u"<text start=\"1\" dur=\"2\">\u200Bbell\u0007 \u200B on\u202E</text>")
        << "1+2 bell  on";
    // Events are dropped when tStartMs is a string, when segs is not an array, or when tStartMs is
    // fractional. A string dDurationMs falls back to 3. Text is trimmed, and entities stay
    // undecoded in JSON. For example, 9000 ms with a 1000 ms duration gives "9+1".
    QTest::newRow("json: bad events skipped, sorted, entities kept")
        << R"({"events":[{"tStartMs":9000,"dDurationMs":1000,"segs":[{"utf8":"late &amp;"}]},{"tStartMs":"1","segs":[{"utf8":"x"}]},{"tStartMs":1,"segs":"x"},{"tStartMs":2.5,"segs":[{"utf8":"frac"}]},{"tStartMs":1000,"dDurationMs":"2","segs":[{"utf8":" early\t"}]}]})"
        << "1+3 early | 9+1 late &amp;";
    QTest::newRow("neither form") << "<html>"
                                  << "";
    QTest::newRow("json without events") << R"({"x":[]})"
                                         << "";
}

void TestCaptionService::parse()
{
    QFETCH(QString, track);
    QFETCH(QString, cues);
    // parseCaptionXML reads both the XML and the JSON track forms. Input in neither form yields no
    // cues.
    QCOMPARE(cueSummary(YouTubeCaptionService::parseCaptionXML(track)), cues);
}

void TestCaptionService::entities_data()
{
    QTest::addColumn<QString>("element"); // the text element's content, as written in the track
    QTest::addColumn<QString>("line");    // the cue's text

    QTest::newRow("angle brackets are letters, never markup") << "&lt;b&gt;bold&lt;/b&gt;" << "<b>bold</b>";
    QTest::newRow("the other named ones") << "&apos;one&apos; &quot;two&quot; three &amp; four"
                                          << "'one' \"two\" three & four";
    QTest::newRow("decimal and hexadecimal") << "&#65;&#x42;&#x63; &#x1F600;" << QString::fromUtf16(u"ABc \U0001F600");
    QTest::newRow("leading zeros") << "&#0065;&#x0000042;" << "AB";
    // Each reference is decoded once, so "&amp;lt;" becomes the literal "&lt;" rather than "<".
    QTest::newRow("read once: an escaped reference stays one") << "&amp;lt;b&amp;gt; &amp;amp; &amp;#65;"
                                                               << "&lt;b&gt; &amp; &#65;";
    // The apostrophe and quote references are the exception and are resolved through a second
    // level of escaping.
    QTest::newRow("the site's second escape of apostrophes and quotes")
        << "it&amp;#39;s &amp;quot;so&amp;quot;" << "it's \"so\"";
    QTest::newRow("names XML does not know stay") << "&nbsp;&copy; &AMP; &Lt;" << "&nbsp;&copy; &AMP; &Lt;";
    // Numbers naming no character XML allows are left verbatim: NUL, surrogates, noncharacters,
    // values past 0x10FFFF and overflowing decimals.
    QTest::newRow("no character XML allows stays")
        << "&#0; &#xD800; &#xFFFE; &#x110000; &#99999999999;" << "&#0; &#xD800; &#xFFFE; &#x110000; &#99999999999;";
    QTest::newRow("unfinished references stay") << "&lt &#65 &#x; &#; &# &" << "&lt &#65 &#x; &#; &# &";
    QTest::newRow("only a small x starts hexadecimal") << "&#X41;" << "&#X41;";
    QTest::newRow("line breaks and tabs become blanks") << "one&#10;two&#x9;three&#13;four" << "one two three four";
    QTest::newRow("decoded controls and overrides are cleaned") << "&#x202E;left&#x7F; &#x200B;right" << "left right";
}

// The references a text element may carry, read once, and what they read as
// cleaned like any other caption text.
void TestCaptionService::entities()
{
    QFETCH(QString, element);
    QFETCH(QString, line);
    // Each element is wrapped in a text element starting at 1 and lasting 2, so the expected
    // summary is "1+2 " followed by the line.
    const QString track = QStringLiteral("<transcript><text start=\"1\" dur=\"2\">%1</text></transcript>").arg(element);
    QCOMPARE(cueSummary(YouTubeCaptionService::parseCaptionXML(track)), QStringLiteral("1+2 ") + line);
}

void TestCaptionService::fetch_data()
{
    QTest::addColumn<int>("pageStatus");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("trackStatus");
    QTest::addColumn<QByteArray>("srv3");
    QTest::addColumn<QByteArray>("json3");
    QTest::addColumn<QString>("outcome");

    // The track is named by a relative, JSON-escaped path that already carries fmt=srv3. fetch
    // rewrites that path to an absolute address on the loopback site before serving the page.
    const QByteArray page =
        R"(<script>var p = {"captionTracks":[{"baseUrl":"/api/timedtext?v=vid\u0026fmt=srv3"}]};</script>)";
    const QByteArray json3 =
        R"({"events":[{"tStartMs":2000,"dDurationMs":1000,"segs":[{"utf8":"two"}]},{"tStartMs":1000,"segs":[{"utf8":"one"}]}]})";
    // The srv3 body is XML with no text elements, so the service asks again with fmt=json3. That
    // reply is sorted, and its second event, which has no duration, becomes "1+3 one".
    QTest::newRow("srv3 has no text elements: json3 retry")
        << 200 << page << 200 << QByteArray("<timedtext><body><p t=\"0\">x</p></body></timedtext>") << json3
        << "1+3 one | 2+1 two";
    QTest::newRow("text elements on the first try")
        << 200 << page << 200 << QByteArray(R"(<text start="1" dur="1">hi</text>)") << QByteArray()
        << "1+1 hi";
    // Two readable but empty tracks yield success with no cues, not an error.
    QTest::newRow("both tracks empty") << 200 << page << 200 << QByteArray("") << QByteArray("{}") << "";
    QTest::newRow("page not found") << 404 << page << 200 << QByteArray() << QByteArray()
                                    << "error Failed to load video page";
    QTest::newRow("page not UTF-8") << 200 << QByteArray("\xff\xfe bad") << 200 << QByteArray()
                                    << QByteArray() << "error Invalid page encoding";
    QTest::newRow("no captions") << 200 << QByteArray("<html></html>") << 200 << QByteArray() << QByteArray()
                                 << "error No captions available for this video";
    QTest::newRow("track missing") << 200 << page << 404 << QByteArray() << QByteArray()
                                   << "error Caption request failed (HTTP 404)";
    QTest::newRow("track not UTF-8") << 200 << page << 200 << QByteArray("\xc3\x28") << QByteArray()
                                     << "error Invalid caption encoding";
}

void TestCaptionService::fetch()
{
    QFETCH(int, pageStatus);
    QFETCH(QByteArray, page);
    QFETCH(int, trackStatus);
    QFETCH(QByteArray, srv3);
    QFETCH(QByteArray, json3);
    QFETCH(QString, outcome);

    // The page names the track by path; the service needs an absolute address on the site.
    QByteArray absolutePage = page;
    // Only a quoted path beginning "/api/ is rewritten. Pages without it, such as the no-captions
    // row, are served unchanged.
    absolutePage.replace("\"/api/", "\"" + m_server.baseUrl().toString().toUtf8() + "/api/");
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.route("/watch", LoopbackHttpServer::Reply::text(absolutePage, pageStatus));
    // The reply body depends on whether the query asks for json3, while both formats share
    // trackStatus. The lambda captures by value because the server may call it after this scope's
    // locals change.
    m_server.route("/api/timedtext", [=](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Reply::text(request.query().contains("fmt=json3") ? json3 : srv3,
                                               trackStatus);
    });

    const CaptionFetchResult result = fetchNow(QStringLiteral("vid"));
    // A false result carries an error, which is compared through its localized description
    // prefixed with "error ".
    QCOMPARE(!result ? QStringLiteral("error ") + result.error().localizedDescription()
                     : cueSummary(result.value()),
             outcome);

    const QList<LoopbackHttpServer::Request> requests = m_server.requests();
    QVERIFY(!requests.isEmpty());
    // The watch page is always requested first, with the ID as its only query item.
    QCOMPARE(requests.first().target, QByteArray("/watch?v=vid"));
    for (const LoopbackHttpServer::Request& request : requests) {
        // Every request, page and track alike, must send a desktop-browser user-agent.
        QVERIFY(request.header("user-agent").startsWith("Mozilla/5.0 (Macintosh"));
    }
    // Only the json3 retry row makes a third request: the page, then srv3, then json3. The last
    // one must replace the format with json3 while keeping v.
    if (outcome == QStringLiteral("1+3 one | 2+1 two")) {
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(2).query(), QByteArray("v=vid&fmt=json3"));
    }
}

// The context goes while its transfer is under way: the server holds the
// request until then, and answers it after. The completion never runs; a
// later request of a living context, answered after it, shows the answer
// has had its time to arrive.
void TestCaptionService::goneContextHearsNothing()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    // The semaphore starts at zero, so the handler for v=gone blocks on the server's thread until
    // it is released.
    QSemaphore held;
    // Let go whatever happens, or the server's thread would never end.
    const auto release = qScopeGuard([&held] { held.release(); });
    // Only the held request waits. The "living" request is answered at once with a page that holds
    // no captions.
    m_server.route("/watch", [&held](const LoopbackHttpServer::Request& request) {
        if (request.query() == "v=gone") {
            held.acquire();
        }
        return LoopbackHttpServer::Reply::text("<html></html>");
    });
    bool goneCalled = false;
    auto context = std::make_unique<QObject>();
    YouTubeCaptionService::fetchCaptions(testHttp(), QStringLiteral("gone"), context.get(),
                                         [&](const CaptionFetchResult&) { goneCalled = true; });
    // Waits until the server has received the held request, so the transfer is truly in flight
    // when the context is destroyed.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 1, 60000);
    // The context is destroyed first, and only then is the reply released, so the answer arrives
    // after its context has gone.
    context.reset();
    held.release();

    std::optional<CaptionFetchResult> later;
    QObject living;
    // This request is sent after the held one was answered, so by the time its completion runs the
    // earlier reply has had its chance to be delivered.
    YouTubeCaptionService::fetchCaptions(testHttp(), QStringLiteral("living"), &living,
                                         [&](const CaptionFetchResult& result) { later = result; });
    QTRY_VERIFY_WITH_TIMEOUT(later.has_value(), 60000);
    QVERIFY(!*later);
    // "<html></html>" contains no caption address, so the living fetch ends with the noCaptions
    // error.
    QCOMPARE(later->error().kind, YouTubeCaptionError::Kind::noCaptions);
    // Runs any events still queued, so a late delivery of the earlier reply would have set
    // goneCalled before the check below.
    QCoreApplication::processEvents();
    QVERIFY(!goneCalled);
}

QUILLOMARCH_TEST_MAIN(TestCaptionService)
#include "TestCaptionService.moc"
