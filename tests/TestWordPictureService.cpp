/*
 * Tests UnsplashImageService against loopback HTTP servers that stand in for the photo API, the
 * encyclopedia API and the picture hosts. Before every test, init resets both servers and points
 * the Settings base addresses and access key at them. routeSearch and photo() build search replies
 * whose photos download m_png from /img/<id>. fetch and check start an asynchronous call and run
 * the event loop until its completion arrives; a completion inside the call or a timeout counts as
 * no answer. The tests cover photo choice by score and full-record lookup, failing terms giving
 * way to later terms and then to encyclopedia thumbnails, escaping, credit, download pings,
 * keeping the key and picture off other servers and local files, the availability probe, and
 * storing results through WordImageCache.
 */
#include "TestHttp.h"
#include "LoopbackHttpServer.h"
#include "PictureBytes.h"
#include "TestEnvironment.h"

#include "services/pictures/UnsplashImageService.h"
#include "services/pictures/WordImageCache.h"
#include "utilities/Settings.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using Request = LoopbackHttpServer::Request;
using Reply = LoopbackHttpServer::Reply;

namespace {
// Encodes a solid picture of the given colour and size as PNG; tests compare fetched bytes against
// this encoding byte for byte.
QByteArray png(QColor color = Qt::darkCyan, QSize size = {12, 8})
{
    return encodedPicture(size, "PNG", color);
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Wraps the results in the top-level "results" array that every search reply in these tests
// carries.
QByteArray searchBody(const QJsonArray& results)
{
    return json(QJsonObject{{"results", results}});
}

// The raw (still percent-encoded) value of one query item.
QByteArray queryItem(const Request& request, const QByteArray& name)
{
    // Splits the raw query on '&' and matches the name together with its '=', so a longer name
    // sharing the prefix is not taken; an absent item yields an empty array.
    for (const QByteArray& item : request.query().split('&')) {
        if (item.startsWith(name + '=')) {
            return item.mid(name.size() + 1);
        }
    }
    return QByteArray();
}

QByteArray term(const Request& request, const QByteArray& name = "query")
{
    // Decodes the percent escapes so routes can compare the plain term, e.g. "salt%20%26%20pepper"
    // becomes "salt & pepper".
    return QByteArray::fromPercentEncoding(queryItem(request, name));
}

// Web base set as the photo site's address; the expected profile and site links are built from it
// and the referral query.
const QString webBase = "https://unsplash.example";
const QString referral = "utm_source=Quillomarch&utm_medium=referral";
} // namespace

// Lets QTest data columns and QFETCH carry JSON arrays and objects.
Q_DECLARE_METATYPE(QJsonArray)
Q_DECLARE_METATYPE(QJsonObject)

class TestWordPictureService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void popularityScore_data();
    void popularityScore();
    void mostPopularPhoto_data();
    void mostPopularPhoto();

    void failedTermGivesWayToTheNext_data();
    void failedTermGivesWayToTheNext();
    void encyclopediaServesWhenNoPhotoTermDoes();
    void nothingFoundIsNoResults();
    void emptyTermListAsksNothing();
    void withoutAccessKeyThePhotoApiHearsNothing();
    void completionIsDroppedWithItsContext();

    void termIsOneQueryValue_data();
    void termIsOneQueryValue();
    void photoIdIsOnePathSegment();
    void credit_data();
    void credit();
    void downloadPingGoesOnlyToThePhotoApi_data();
    void downloadPingGoesOnlyToThePhotoApi();
    void redirectDoesNotCarryTheKeyElsewhere();
    void pictureRedirectedToALocalFileIsNoPicture();

    void availability_data();
    void availability();

    void fetchedPictureIsKeptWithItsCredit();

private:
    // Absolute address of a path on the main loopback server, which serves the photo API, the
    // encyclopedia API and the pictures alike.
    QString url(const QString& path) const { return m_server->baseUrl().toString() + path; }
    // A search result or full record: its user's name is `name`, its picture is
    // /img/<id> and its ping /api/photos/<id>/download.
    QJsonObject photo(const QString& id, const QJsonObject& counts = {},
                      const QString& name = QString()) const;
    // Answers photo searches by their decoded query term; a term absent from the map gets an empty
    // results list.
    void routeSearch(const QMap<QByteArray, Reply>& byTerm);
    std::optional<UnsplashImageResult> fetch(const QStringList& terms);
    std::optional<bool> check(const QStringList& terms);
    QList<QByteArray> paths() const;

    // Main server: the photo API under /api, the encyclopedia under /wiki and the pictures all
    // live here.
    std::unique_ptr<LoopbackHttpServer> m_server;
    // Second server that tests expect to receive no download ping and no access key.
    std::unique_ptr<LoopbackHttpServer> m_elsewhere;
    // The PNG every /img/ route serves, built once in initTestCase.
    QByteArray m_png;
    // The service as the app makes it (AppServices), one for every test.
    UnsplashImageService m_pictures{testHttp()};
};

void TestWordPictureService::initTestCase()
{
    // Created once for the whole run; init clears them before each test.
    m_server = std::make_unique<LoopbackHttpServer>();
    m_elsewhere = std::make_unique<LoopbackHttpServer>();
    m_png = png();
}

void TestWordPictureService::init()
{
    // Routes, recorded requests and the fallback are reset on both servers, so one test's replies
    // and request counts do not carry into the next; unrouted paths answer 404.
    for (LoopbackHttpServer* server : {m_server.get(), m_elsewhere.get()}) {
        server->clearRoutes();
        server->clearRequests();
        server->setFallback(Reply::text("not found", 404));
    }
    Settings& settings = Settings::shared();
    // All three base addresses point at the loopback server, so the service's requests stay on
    // this machine.
    settings.setValue(SettingsKeys::unsplashAPIBaseURL, url("/api"));
    settings.setValue(SettingsKeys::wikipediaAPIBaseURL, url("/wiki"));
    settings.setValue(SettingsKeys::unsplashWebBaseURL, webBase + "/");
    // Pasted with blanks and a line break: the key is trimmed at every use.
    settings.setValue(SettingsKeys::unsplashAccessKey, "  test-key \n");
    // Default picture route: any /img/<id> serves m_png as image/png, so photos built by photo()
    // download successfully unless a test routes a path of its own.
    Reply picture;
    picture.body = m_png;
    picture.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
    m_server->route("/img/*", picture);
}

QJsonObject TestWordPictureService::photo(const QString& id, const QJsonObject& counts,
                                          const QString& name) const
{
    // Counts are copied to the top level of the photo, where popularityScore reads downloads,
    // views and likes.
    QJsonObject p = counts;
    p["id"] = id;
    p["urls"] = QJsonObject{{"regular", url("/img/" + id)}, {"small", url("/img/small-" + id)}};
    p["links"] = QJsonObject{{"download_location", url("/api/photos/" + id + "/download")}};
    // The user name falls back to the id, so tests identify the chosen photo by its
    // photographerName.
    p["user"] = QJsonObject{{"name", name.isEmpty() ? id : name},
                            {"links", QJsonObject{{"html", webBase + "/@" + id}}}};
    return p;
}

void TestWordPictureService::routeSearch(const QMap<QByteArray, Reply>& byTerm)
{
    // The map is captured by value, so the route keeps working after the caller's argument is
    // gone.
    m_server->route("/api/search/photos", [byTerm](const Request& request) {
        return byTerm.value(term(request), Reply::json(R"({"results":[]})"));
    });
}

std::optional<UnsplashImageResult> TestWordPictureService::fetch(const QStringList& terms)
{
    std::optional<UnsplashImageResult> result;
    m_pictures.fetchImage(terms, [&](UnsplashImageResult r) { result = std::move(r); });
    // Never inside the call.
    if (result) {
        return std::nullopt;
    }
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 15000);
    return result;
}

std::optional<bool> TestWordPictureService::check(const QStringList& terms)
{
    std::optional<bool> result;
    // Same shape as fetch: a completion inside the call or a timeout both give an empty optional.
    m_pictures.checkImageAvailability(terms, [&](bool found) { result = found; });
    if (result) {
        return std::nullopt;
    }
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 15000);
    return result;
}

QList<QByteArray> TestWordPictureService::paths() const
{
    QList<QByteArray> list;
    // Paths only, without the query, in the order the server recorded the requests.
    for (const Request& request : m_server->requests()) {
        list << request.path();
    }
    return list;
}

void TestWordPictureService::popularityScore_data()
{
    // Counts given as text or null count as absent. The rows "views and likes" (3e9 + 7) and
    // "downloads without views" (1e15 + 2) show a view weighing 1e9 and a download 1e15, so a
    // download outranks a view and a view outranks a like.
    QTest::addColumn<QJsonObject>("photo");
    QTest::addColumn<double>("score");
    QTest::newRow("downloads, views, likes")
        << QJsonObject{{"downloads", 2}, {"views", 10}, {"likes", 7}} << 2e15 + 10007;
    QTest::newRow("views and likes") << QJsonObject{{"views", 3}, {"likes", 7}} << 3000000007.0;
    QTest::newRow("likes alone") << QJsonObject{{"likes", 7}} << 7.0;
    QTest::newRow("downloads without views") << QJsonObject{{"downloads", 1}, {"likes", 2}} << 1e15 + 2;
    QTest::newRow("nothing") << QJsonObject{} << 0.0;
    QTest::newRow("counts as text are missing")
        << QJsonObject{{"downloads", "9"}, {"views", "9"}, {"likes", "9"}} << 0.0;
    QTest::newRow("null downloads") << QJsonObject{{"downloads", QJsonValue()}, {"views", 1}} << 1e9;
}

void TestWordPictureService::popularityScore()
{
    QFETCH(QJsonObject, photo);
    QFETCH(double, score);
    // Exact comparison is sound because the expected values stay below 2^53 and are therefore
    // exact doubles.
    QCOMPARE(UnsplashImageService::popularityScore(photo), score);
}

void TestWordPictureService::mostPopularPhoto_data()
{
    // Full records are named "record <id>"; "_delay" holds a record's reply
    // back, "_fails" answers it with 500.
    QTest::addColumn<QJsonArray>("results");
    // records are served at /api/photos/<id>; chosen is the expected photographerName;
    // recordRequests is the sorted list of ids whose full record must be requested.
    QTest::addColumn<QJsonArray>("records");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("recordRequests");

    const auto likes = [](double n) { return QJsonObject{{"likes", n}}; };
    const auto record = [&](const QString& id, const QJsonObject& counts, int delayMs = 0,
                            bool fails = false) {
        QJsonObject r = photo(id, counts, "record " + id);
        r["_delay"] = delayMs;
        r["_fails"] = fails;
        return r;
    };
    // Ten results without counts all score zero; the rows expect only the first six to be looked
    // up.
    QJsonArray tenAtZero;
    QStringList firstSix;
    for (int i = 0; i < 10; ++i) {
        tenAtZero.append(photo(QString("r%1").arg(i)));
        if (i < 6) {
            firstSix << QString("r%1").arg(i);
        }
    }

    // A positive best score is taken straight from the results without any record lookup, and on a
    // tie the earlier result stays.
    QTest::newRow("likes 5, 5, 3: the first")
        << QJsonArray{photo("a", likes(5)), photo("b", likes(5)), photo("c", likes(3))} << QJsonArray{} << "a"
        << QStringList{};
    QTest::newRow("a later one only when strictly greater")
        << QJsonArray{photo("a", likes(1)), photo("b", likes(4)), photo("c", likes(4))} << QJsonArray{} << "b"
        << QStringList{};
    QTest::newRow("downloads outrank views outrank likes")
        << QJsonArray{photo("a", likes(1e6)), photo("b", QJsonObject{{"views", 1}}),
                      photo("c", QJsonObject{{"downloads", 1}})}
        << QJsonArray{} << "c" << QStringList{};
    // Only r0, r1, r3 and r5 have records, so r2 and r4 answer 404. r3's single view outranks the
    // others' likes, and the name "record r3" shows the credit came from the full record, not the
    // search result.
    QTest::newRow("ten at zero: six records, the best wins")
        << tenAtZero
        << QJsonArray{record("r0", likes(1)), record("r1", likes(2)), record("r3", QJsonObject{{"views", 1}}),
                      record("r5", likes(3))}
        << "record r3" << firstSix;
    // When no lookup succeeds, the first search result is used with its own user name.
    QTest::newRow("ten at zero, every record fails: the first result")
        << tenAtZero << QJsonArray{record("r0", likes(9), 0, true)} << "r0" << firstSix;
    // Lookups run concurrently. a's equal score arrives 400 ms after b's, so b wins the tie by
    // coming back first.
    QTest::newRow("records tie: the first to come back")
        << QJsonArray{photo("a"), photo("b"), photo("c")}
        << QJsonArray{record("a", likes(5), 400), record("b", likes(5), 0), record("c", likes(1), 0)}
        << "record b" << QStringList{"a", "b", "c"};
    // The numeric id is skipped for lookups, so only b is asked for, and b's record is chosen.
    QTest::newRow("a result without a text id is not looked up")
        << QJsonArray{QJsonObject{{"id", 7}, {"urls", QJsonObject{{"regular", url("/img/seven")}}}},
                      photo("b")}
        << QJsonArray{record("b", likes(1))} << "record b" << QStringList{"b"};
    // Negative scores count as not positive, so both photos are looked up; with no records both
    // answer 404 and the first result is used.
    QTest::newRow("negative likes are not positive")
        << QJsonArray{photo("a", likes(-1)), photo("b", likes(-5))} << QJsonArray{} << "a"
        << QStringList{"a", "b"};
}

void TestWordPictureService::mostPopularPhoto()
{
    QFETCH(QJsonArray, results);
    QFETCH(QJsonArray, records);
    QFETCH(QString, chosen);
    QFETCH(QStringList, recordRequests);

    QMap<QString, QJsonObject> byId;
    for (const QJsonValue& r : records) {
        byId.insert(r["id"].toString(), r.toObject());
    }
    routeSearch({{"meadow", Reply::json(searchBody(results))}});
    // Download pings (an id followed by a further segment) get an empty reply; unknown ids get
    // 404, records marked _fails get 500, and others get the record after its _delay.
    m_server->route("/api/photos/*", [byId](const Request& request) {
        const QString id = QString::fromUtf8(request.path().mid(QByteArray("/api/photos/").size()));
        if (id.contains('/')) {
            return Reply::text("");
        }
        QJsonObject record = byId.value(id);
        if (record.isEmpty() || record["_fails"].toBool()) {
            return Reply::json(R"({"errors":["Couldn't find Photo"]})", record.isEmpty() ? 404 : 500);
        }
        Reply reply = Reply::json(json(record));
        reply.delayMs = record["_delay"].toInt();
        return reply;
    });

    const std::optional<UnsplashImageResult> result = fetch({"meadow"});
    QVERIFY(result && result->ok());
    QVERIFY(result->value().attribution.has_value());
    QCOMPARE(result->value().attribution->photographerName, chosen);
    QCOMPARE(result->value().bytes, m_png);

    // Lookups may arrive in any order, so the ids are sorted before comparing; each lookup must
    // carry the trimmed access key.
    QStringList asked;
    for (const Request& request : m_server->requests()) {
        const QByteArray path = request.path();
        if (path.startsWith("/api/photos/") && !path.endsWith("/download")) {
            asked << QString::fromUtf8(path.mid(QByteArray("/api/photos/").size()));
            QCOMPARE(request.header("Authorization"), QByteArray("Client-ID test-key"));
        }
    }
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked, recordRequests);
}

void TestWordPictureService::failedTermGivesWayToTheNext_data()
{
    // The first term, "first", fails in one way; the second serves.
    QTest::addColumn<int>("searchStatus");
    QTest::addColumn<QByteArray>("searchReply"); // empty: one photo "first"
    QTest::addColumn<QJsonObject>("urls");       // empty: the photo's own
    QTest::addColumn<int>("pictureStatus");
    QTest::addColumn<QByteArray>("pictureBody");
    QTest::addColumn<QString>("served");

    QTemporaryDir dir;
    const QByteArray defaultBody;
    const QJsonObject ownUrls;
    // Each row breaks the first term at a different step (the search, its results, the picture
    // address or the picture download), and the second term's photo must be served instead.
    QTest::newRow("search 401") << 401
                                << QByteArray(R"({"errors":["OAuth error: The access token is invalid"]})")
                                << ownUrls << 200 << m_png << "second";
    QTest::newRow("search not JSON") << 200 << QByteArray("<html>busy</html>") << ownUrls << 200 << m_png
                                     << "second";
    QTest::newRow("no results") << 200 << QByteArray(R"({"results":[]})") << ownUrls << 200 << m_png
                                << "second";
    QTest::newRow("results not objects")
        << 200 << QByteArray(R"({"results":[1,2]})") << ownUrls << 200 << m_png << "second";
    QTest::newRow("no picture address")
        << 200 << defaultBody << QJsonObject{{"thumb", url("/img/first")}} << 200 << m_png << "second";
    // A non-text regular address gives way to the small one on the same photo, so the first term
    // still serves.
    QTest::newRow("regular not text, small serves")
        << 200 << defaultBody << QJsonObject{{"regular", 5}, {"small", url("/img/first")}} << 200 << m_png
        << "first";
    QTest::newRow("zero-byte picture") << 200 << defaultBody << ownUrls << 200 << QByteArray() << "second";
    QTest::newRow("error page as picture")
        << 200 << defaultBody << ownUrls << 404 << QByteArray("<html><body>404 Not Found</body></html>")
        << "second";
    QTest::newRow("picture bytes under an error status")
        << 200 << defaultBody << ownUrls << 500 << m_png << "second";
    QTest::newRow("picture that is not an image")
        << 200 << defaultBody << ownUrls << 200 << QByteArray("<html>ok</html>") << "second";
    // Non-network picture addresses are refused, although the file exists and the data address
    // holds a valid PNG.
    QTest::newRow("file address") << 200 << defaultBody
                                  << QJsonObject{{"regular", "file://" + QDir::tempPath() + "/first.png"}}
                                  << 200 << m_png << "second";
    QTest::newRow("data address") << 200 << defaultBody
                                  << QJsonObject{{"regular",
                                                  "data:image/png;base64," + QString(m_png.toBase64())}}
                                  << 200 << m_png << "second";
    // A closed port makes the connection to the picture host fail outright.
    QTest::newRow("picture server refuses")
        << 200 << defaultBody
        << QJsonObject{{"regular",
                        QString("http://127.0.0.1:%1/img/first").arg(LoopbackHttpServer::closedPort())}}
        << 200 << m_png << "second";
}

void TestWordPictureService::failedTermGivesWayToTheNext()
{
    QFETCH(int, searchStatus);
    QFETCH(QByteArray, searchReply);
    QFETCH(QJsonObject, urls);
    QFETCH(int, pictureStatus);
    QFETCH(QByteArray, pictureBody);
    QFETCH(QString, served);

    // A file the "file address" row points at: it must never be read.
    QFile local(QDir::tempPath() + "/first.png");
    QVERIFY(local.open(QIODevice::WriteOnly));
    local.write(m_png);
    local.close();

    // The photo is named after its id, so served names the term that supplied the picture.
    QJsonObject first = photo("first", QJsonObject{{"likes", 3}});
    if (!urls.isEmpty()) {
        first["urls"] = urls;
    }
    const QByteArray firstReply = searchReply.isEmpty() ? searchBody({first}) : searchReply;
    routeSearch({{"first", Reply::json(firstReply, searchStatus)},
                 {"second", Reply::json(searchBody({photo("second", QJsonObject{{"likes", 3}})}))}});
    Reply picture;
    picture.status = pictureStatus;
    picture.body = pictureBody;
    // Overrides the default /img/ route for the first photo only, using the row's status and body.
    m_server->route("/img/first", picture);

    const std::optional<UnsplashImageResult> result = fetch({"first", "second"});
    // Removed before the checks so that a failing QVERIFY cannot leave the file behind.
    QFile::remove(local.fileName());
    QVERIFY(result && result->ok());
    QCOMPARE(result->value().attribution->photographerName, served);
    QCOMPARE(result->value().bytes, m_png);
    // The encyclopedia is asked only when every photo term failed.
    QVERIFY(!paths().contains("/wiki/w/api.php"));
}

void TestWordPictureService::encyclopediaServesWhenNoPhotoTermDoes()
{
    // "brook" fails on a 403 rate limit and "creek" finds no photos, so both photo terms fail
    // before the encyclopedia is tried.
    routeSearch({{"brook", Reply::json(R"({"errors":["Rate Limit Exceeded"]})", 403)}});
    const QByteArray thumb = png(Qt::magenta);
    // Served as a JSON reply, yet the test expects these bytes back as the picture.
    m_server->route("/thumbs/creek.png", Reply::json(thumb));
    // Only the title "creek" has a page thumbnail; any other title is reported missing.
    m_server->route("/wiki/w/api.php", [this](const Request& request) {
        if (term(request, "titles") == "creek") {
            return Reply::json(json(QJsonObject{
                {"query",
                 QJsonObject{
                     {"pages",
                      QJsonObject{{"77", QJsonObject{
                                             {"title", "Creek"},
                                             {"thumbnail", QJsonObject{{"source", url("/thumbs/creek.png")}}},
                                         }}}}}}}));
        }
        return Reply::json(R"({"query":{"pages":{"-1":{"title":"Brook","missing":""}}}})");
    });

    const std::optional<UnsplashImageResult> result = fetch({"brook", "creek"});
    QVERIFY(result && result->ok());
    QCOMPARE(result->value().bytes, thumb);
    QCOMPARE(result->value().attribution, std::nullopt);

    const QList<Request> requests = m_server->requests();
    // Each entry is the path plus the decoded term; the thumbnail request has no query, hence the
    // trailing blank in its entry.
    QStringList road;
    for (const Request& request : requests) {
        road << QString::fromUtf8(
            request.path() + ' ' +
            (request.path().startsWith("/wiki") ? term(request, "titles") : term(request)));
    }
    // All photo terms are searched before any encyclopedia title, and titles are tried in term
    // order.
    QCOMPARE(road, (QStringList{"/api/search/photos brook", "/api/search/photos creek",
                                "/wiki/w/api.php brook", "/wiki/w/api.php creek", "/thumbs/creek.png "}));
    // The third request is the encyclopedia lookup for brook: it asks for a 1000-pixel page image,
    // follows redirects, sends the app's user agent and carries no key.
    QCOMPARE(
        requests.at(2).query(),
        QByteArray("action=query&titles=brook&prop=pageimages&format=json&pithumbsize=1000&redirects=1"));
    QCOMPARE(requests.at(2).header("User-Agent"), QByteArray("Quillomarch/1.0 (Linux desktop app)"));
    QCOMPARE(requests.at(2).header("Authorization"), QByteArray());
    // The thumbnail download carries no key either.
    QCOMPARE(requests.at(4).header("Authorization"), QByteArray());
}

void TestWordPictureService::nothingFoundIsNoResults()
{
    // Every term gets empty search results.
    routeSearch({});
    // A thumbnail address that serves an error page is no picture either.
    m_server->route("/wiki/w/api.php", [this](const Request&) {
        return Reply::json(json(QJsonObject{
            {"query",
             QJsonObject{
                 {"pages", QJsonObject{{"5", QJsonObject{{"thumbnail",
                                                          QJsonObject{{"source", url("/gone.jpg")}}}}}}}}}}));
    });
    const std::optional<UnsplashImageResult> result = fetch({"one", "two"});
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error(), UnsplashError::noResults);
    QCOMPARE(UnsplashErrors::message(result->error()), QString("No photo found for this word"));
    // The thumbnail is tried once for each of the two terms, and each attempt hits the 404
    // fallback before the failure is reported.
    QCOMPARE(paths().count("/gone.jpg"), 2);
}

void TestWordPictureService::emptyTermListAsksNothing()
{
    // Even with no terms the completion comes after fetchImage returns; otherwise the helper would
    // give an empty optional.
    const std::optional<UnsplashImageResult> result = fetch({});
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error(), UnsplashError::noResults);
    QCOMPARE(check({}), std::optional<bool>(false));
    QCOMPARE(m_server->requestCount(), 0);
}

void TestWordPictureService::withoutAccessKeyThePhotoApiHearsNothing()
{
    // Blanks only: after trimming, the key is empty, which counts as having none.
    Settings::shared().setValue(SettingsKeys::unsplashAccessKey, " \t\n");
    routeSearch({{"lake", Reply::json(searchBody({photo("lake", QJsonObject{{"likes", 1}})}))}});
    m_server->route("/wiki/w/api.php", [this](const Request&) {
        return Reply::json(json(QJsonObject{
            {"query",
             QJsonObject{
                 {"pages", QJsonObject{{"1", QJsonObject{{"thumbnail",
                                                          QJsonObject{{"source", url("/img/lake")}}}}}}}}}}));
    });
    // The picture comes from the encyclopedia thumbnail, so it has no photo credit.
    const std::optional<UnsplashImageResult> result = fetch({"lake"});
    QVERIFY(result && result->ok());
    QCOMPARE(result->value().attribution, std::nullopt);
    QCOMPARE(check({"lake"}), std::optional<bool>(true));
    // No search, ping or record lookup reached /api.
    for (const QByteArray& path : paths()) {
        QVERIFY2(!path.startsWith("/api"), path.constData());
    }
}

void TestWordPictureService::completionIsDroppedWithItsContext()
{
    // The delay keeps the first search in flight while its context is deleted.
    Reply slow = Reply::json(searchBody({photo("dune", QJsonObject{{"likes", 1}})}));
    slow.delayMs = 300;
    routeSearch({{"dune", slow}});
    auto* context = new QObject();
    bool called = false;
    m_pictures.fetchImage(
        {"dune"}, [&](UnsplashImageResult) { called = true; }, context);
    // Waits until the first search has reached the server, so the deletion happens mid-request.
    QTRY_COMPARE(m_server->requestCount(), 1);
    delete context;
    // A call without context made afterwards completes, and the first never does.
    QVERIFY(fetch({"dune"}).has_value());
    // Gives any late completion of the first call extra time to show.
    QTest::qWait(50);
    QVERIFY(!called);
    // The abandoned road went no further than its search.
    QCOMPARE(paths().count("/img/dune"), 1);
}

void TestWordPictureService::termIsOneQueryValue_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QByteArray>("encoded");
    // Each reserved or non-ASCII character must be escaped so that the term stays one query value;
    // an unescaped '&' would start a new item and '#' would end the query.
    QTest::newRow("plus signs") << "C++" << QByteArray("C%2B%2B");
    QTest::newRow("ampersand and blanks") << "salt & pepper" << QByteArray("salt%20%26%20pepper");
    QTest::newRow("equals and hash") << "a=b#c" << QByteArray("a%3Db%23c");
    QTest::newRow("accent and slash") << "café/bar?" << QByteArray("caf%C3%A9%2Fbar%3F");
}

void TestWordPictureService::termIsOneQueryValue()
{
    QFETCH(QString, term);
    QFETCH(QByteArray, encoded);
    // No search route is set, so both calls hit the 404 fallback and move on to the encyclopedia,
    // which answers 404 as well; that gives exactly four requests.
    fetch({term});
    check({term});
    const QList<Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 4);
    // A fetch asks for 30 landscape results; the probe below asks for one.
    QCOMPARE(requests.at(0).query(), "query=" + encoded + "&per_page=30&orientation=landscape");
    QCOMPARE(requests.at(0).header("Authorization"), QByteArray("Client-ID test-key"));
    QCOMPARE(requests.at(1).query(),
             "action=query&titles=" + encoded + "&prop=pageimages&format=json&pithumbsize=1000&redirects=1");
    QCOMPARE(requests.at(2).query(), "query=" + encoded + "&per_page=1&orientation=landscape");
    QCOMPARE(requests.at(2).header("Authorization"), QByteArray("Client-ID test-key"));
    QCOMPARE(requests.at(3).path(), QByteArray("/wiki/w/api.php"));
}

void TestWordPictureService::photoIdIsOnePathSegment()
{
    // A photo without counts scores zero, so its full record is looked up. The id must arrive
    // escaped as a single segment, neither climbing the path nor adding a query.
    routeSearch({{"fjord", Reply::json(searchBody({photo("../a/b?c=1")}))}});
    fetch({"fjord"});
    QVERIFY(paths().contains("/api/photos/..%2Fa%2Fb%3Fc%3D1"));
}

void TestWordPictureService::credit_data()
{
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<bool>("credited");
    QTest::addColumn<QString>("profile");
    // The referral is joined with '?', or with '&' when the profile already has a query.
    QTest::newRow("profile without query")
        << QJsonObject{{"name", "Ansel"}, {"links", QJsonObject{{"html", webBase + "/@ansel"}}}} << true
        << webBase + "/@ansel?" + referral;
    QTest::newRow("profile with a query")
        << QJsonObject{{"name", "Ansel"}, {"links", QJsonObject{{"html", webBase + "/@ansel?lang=en"}}}}
        << true << webBase + "/@ansel?lang=en&" + referral;
    // An empty name still earns credit; a missing or non-text name, an empty profile address or no
    // links give none.
    QTest::newRow("empty name") << QJsonObject{{"name", ""},
                                               {"links", QJsonObject{{"html", webBase + "/@x"}}}}
                                << true << webBase + "/@x?" + referral;
    QTest::newRow("no name") << QJsonObject{{"links", QJsonObject{{"html", webBase + "/@x"}}}} << false
                             << QString();
    QTest::newRow("name not text") << QJsonObject{{"name", 3},
                                                  {"links", QJsonObject{{"html", webBase + "/@x"}}}}
                                   << false << QString();
    QTest::newRow("empty profile") << QJsonObject{{"name", "A"}, {"links", QJsonObject{{"html", ""}}}}
                                   << false << QString();
    QTest::newRow("no links") << QJsonObject{{"name", "A"}} << false << QString();
}

void TestWordPictureService::credit()
{
    QFETCH(QJsonObject, user);
    QFETCH(bool, credited);
    QFETCH(QString, profile);
    QJsonObject p = photo("p", QJsonObject{{"likes", 1}});
    p["user"] = user;
    routeSearch({{"glacier", Reply::json(searchBody({p}))}});
    const std::optional<UnsplashImageResult> result = fetch({"glacier"});
    QVERIFY(result && result->ok());
    QCOMPARE(result->value().bytes, m_png);
    // The picture is served whether or not a credit could be built.
    QCOMPARE(result->value().attribution.has_value(), credited);
    if (credited) {
        QCOMPARE(result->value().attribution->photographerName, user["name"].toString());
        QCOMPARE(result->value().attribution->photographerProfileURL, profile);
        // The site link is the web base setting, trailing slash kept, followed by the referral.
        QCOMPARE(result->value().attribution->unsplashURL, webBase + "/?" + referral);
    }
}

void TestWordPictureService::downloadPingGoesOnlyToThePhotoApi_data()
{
    QTest::addColumn<QString>("location"); // "%api%" and "%elsewhere%" stand for the two servers
    QTest::addColumn<bool>("pinged");
    // Only a location on the photo API's own server and scheme is pinged; another server, https on
    // the same port, a file address, an unparsable string or no location at all send nothing.
    QTest::newRow("on the photo API") << "%api%/api/photos/p/download?ixid=abc" << true;
    QTest::newRow("on another server") << "%elsewhere%/api/photos/p/download" << false;
    QTest::newRow("another scheme") << "https://127.0.0.1:%port%/api/photos/p/download" << false;
    QTest::newRow("file address") << "file:///etc/hostname" << false;
    QTest::newRow("not an address") << "::" << false;
    QTest::newRow("none") << "" << false;
}

void TestWordPictureService::downloadPingGoesOnlyToThePhotoApi()
{
    QFETCH(QString, location);
    QFETCH(bool, pinged);
    // The placeholders become the two servers' base addresses and the main server's port.
    location.replace("%api%", m_server->baseUrl().toString())
        .replace("%elsewhere%", m_elsewhere->baseUrl().toString())
        .replace("%port%", QString::number(m_server->port()));
    QJsonObject p = photo("p", QJsonObject{{"likes", 1}});
    // The empty row drops links altogether, leaving no download location.
    p["links"] = location.isEmpty() ? QJsonObject{} : QJsonObject{{"download_location", location}};
    routeSearch({{"tundra", Reply::json(searchBody({p}))},
                 {"control", Reply::json(searchBody({photo("control", QJsonObject{{"likes", 1}})}))}});
    // Answers pings with an empty object.
    m_server->route("/api/photos/*", Reply::json("{}"));

    const std::optional<UnsplashImageResult> result = fetch({"tundra"});
    QVERIFY(result && result->ok()); // the picture comes whatever the ping does
    // A ping sent later to the photo API arrives after any ping of the first fetch.
    fetch({"control"});
    // Waits for the control photo's ping before judging whether p's ping arrived.
    QTRY_VERIFY(paths().contains("/api/photos/control/download"));
    QCOMPARE(paths().contains("/api/photos/p/download"), pinged);
    QCOMPARE(m_elsewhere->requestCount(), 0);
    // Every ping that did arrive is a GET carrying the trimmed key.
    for (const Request& request : m_server->requests()) {
        if (request.path().endsWith("/download")) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.header("Authorization"), QByteArray("Client-ID test-key"));
        }
    }
}

void TestWordPictureService::redirectDoesNotCarryTheKeyElsewhere()
{
    Reply moved;
    // The search answers with a redirect to the second server, which answers any path with a
    // photo.
    moved.status = 302;
    moved.headers.append(
        qMakePair(QByteArray("Location"), (m_elsewhere->baseUrl().toString() + "/search").toUtf8()));
    m_server->route("/api/search/photos", moved);
    m_elsewhere->setFallback(Reply::json(searchBody({photo("x", QJsonObject{{"likes", 1}})})));
    fetch({"steppe"});
    check({"steppe"});
    // Whether or not the redirect is followed, nothing that reaches the second server may carry
    // the key.
    for (const Request& request : m_elsewhere->requests()) {
        QCOMPARE(request.header("Authorization"), QByteArray());
    }
}

void TestWordPictureService::pictureRedirectedToALocalFileIsNoPicture()
{
    // The file holds valid PNG bytes, so only refusing the redirect keeps it from becoming the
    // picture.
    QTemporaryDir dir;
    QFile local(dir.filePath("secret.png"));
    QVERIFY(local.open(QIODevice::WriteOnly));
    local.write(m_png);
    local.close();
    Reply moved;
    moved.status = 302;
    moved.headers.append(
        qMakePair(QByteArray("Location"), QUrl::fromLocalFile(local.fileName()).toEncoded()));
    m_server->route("/img/first", moved);
    routeSearch({{"first", Reply::json(searchBody({photo("first", QJsonObject{{"likes", 1}})}))}});
    // The only term's picture fails, so the fetch ends in an error rather than with the file's
    // bytes.
    const std::optional<UnsplashImageResult> result = fetch({"first"});
    QVERIFY(result.has_value());
    QVERIFY(!result->ok());
}

void TestWordPictureService::availability_data()
{
    // searchStatus and pageStatus set the statuses of the two replies; available is the expected
    // probe answer and pageAsked says whether the encyclopedia must be consulted.
    QTest::addColumn<int>("searchStatus");
    QTest::addColumn<QJsonObject>("urls"); // of the one search result; empty: no results
    QTest::addColumn<int>("pageStatus");
    QTest::addColumn<QJsonObject>("page"); // empty: no page-image reply at all
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("pageAsked");

    const QJsonObject thumbPage{{"thumbnail", QJsonObject{{"source", url("/t.jpg")}}}};
    // A text regular or small address answers yes without consulting the encyclopedia.
    QTest::newRow("photo with a regular picture")
        << 200 << QJsonObject{{"regular", url("/r.jpg")}} << 200 << QJsonObject{} << true << false;
    QTest::newRow("photo with a small picture only")
        << 200 << QJsonObject{{"small", url("/s.jpg")}} << 200 << QJsonObject{} << true << false;
    // An empty regular address does not give way to small here: the probe turns to the page
    // thumbnail.
    QTest::newRow("empty regular, page thumbnail")
        << 200 << QJsonObject{{"regular", ""}, {"small", url("/s.jpg")}} << 200 << thumbPage << true << true;
    // A file address is no picture; the page reply is then "{}", which holds no thumbnail.
    QTest::newRow("file picture address")
        << 200 << QJsonObject{{"regular", "file:///etc/hostname"}} << 200 << QJsonObject{} << false << true;
    QTest::newRow("search refused, page thumbnail")
        << 401 << QJsonObject{{"regular", url("/r.jpg")}} << 200 << thumbPage << true << true;
    // A 500 page reply still lets its thumbnail count.
    QTest::newRow("page reply status is not examined")
        << 200 << QJsonObject{} << 500 << thumbPage << true << true;
    // A page marked missing counts as having no picture, even when it has a thumbnail.
    QTest::newRow("missing page with a thumbnail")
        << 200 << QJsonObject{} << 200 << QJsonObject{{"missing", ""}, {"thumbnail", thumbPage["thumbnail"]}}
        << false << true;
    QTest::newRow("thumbnail at a file address")
        << 200 << QJsonObject{} << 200
        << QJsonObject{{"thumbnail", QJsonObject{{"source", "file:///etc/hostname"}}}} << false << true;
    QTest::newRow("page without thumbnail")
        << 200 << QJsonObject{} << 200 << QJsonObject{{"title", "X"}} << false << true;
}

void TestWordPictureService::availability()
{
    QFETCH(int, searchStatus);
    QFETCH(QJsonObject, urls);
    QFETCH(int, pageStatus);
    QFETCH(QJsonObject, page);
    QFETCH(bool, available);
    QFETCH(bool, pageAsked);

    // The result has an id but no counts; an empty urls column leaves the results empty.
    const QJsonArray results =
        urls.isEmpty() ? QJsonArray{} : QJsonArray{QJsonObject{{"id", "x"}, {"urls", urls}}};
    routeSearch({{"savanna", Reply::json(searchBody(results), searchStatus)}});
    // Every title gets the same page reply.
    m_server->route(
        "/wiki/w/api.php",
        Reply::json(page.isEmpty()
                        ? QByteArray("{}")
                        : json(QJsonObject{{"query", QJsonObject{{"pages", QJsonObject{{"3", page}}}}}}),
                    pageStatus));

    QCOMPARE(check({"savanna"}), std::optional<bool>(available));
    const QList<Request> requests = m_server->requests();
    // The probe's search asks for a single landscape result.
    QCOMPARE(requests.first().query(), QByteArray("query=savanna&per_page=1&orientation=landscape"));
    QCOMPARE(paths().contains("/wiki/w/api.php"), pageAsked);
    // A probe downloads nothing.
    QCOMPARE(requests.size(), pageAsked ? 2 : 1);
}

void TestWordPictureService::fetchedPictureIsKeptWithItsCredit()
{
    // The search is keyed by the word with its capital and blank, as the service sends it.
    routeSearch(
        {{"Ice cream", Reply::json(searchBody({photo("cone", QJsonObject{{"likes", 4}}, "Ansel")}))}});
    const QString word = "Ice cream";
    // What a word card does: the cache first, the service on a miss.
    const auto show = [&]() -> std::optional<QImage> {
        if (std::optional<QImage> cached = WordImageCache::load(word)) {
            return cached;
        }
        const std::optional<UnsplashImageResult> result = fetch({word});
        if (!result || !result->ok()) {
            return std::nullopt;
        }
        WordImageCache::save(result->value().bytes, word, result->value().attribution);
        return WordImageCache::load(word);
    };
    QVERIFY(show().has_value());
    // The cache files sit under the generic data location. The word becomes a lower-case name with
    // an underscore for the blank, and the credit is stored beside the picture as JSON.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           "/Quillomarch/WordOfTheDayImages";
    QFile picture(folder + "/ice_cream.png");
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QCOMPARE(picture.readAll(), m_png);
    QFile credit(folder + "/ice_cream_attribution.json");
    QVERIFY(credit.open(QIODevice::ReadOnly));
    QCOMPARE(UnsplashAttribution::fromJson(credit.readAll()).value().photographerName, QString("Ansel"));

    // Clearing the log lets the count show that the second show() was answered from the cache
    // alone.
    m_server->clearRequests();
    QVERIFY(show().has_value());
    QCOMPARE(m_server->requestCount(), 0);
}

QUILLOMARCH_TEST_MAIN(TestWordPictureService)
#include "TestWordPictureService.moc"
