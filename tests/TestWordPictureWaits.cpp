#include "FakeNetworkStatus.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "ManualClock.h"
#include "PictureBytes.h"
#include "TestEnvironment.h"
#include "TestHttp.h"

#include "services/pictures/UnsplashImageService.h"
#include "services/pictures/WordImageCache.h"
#include "utilities/Settings.h"
#include "views/explore/WordOfTheDayCard.h"
#include "views/explore/WordPool.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>
#include <QtTest>

using Reply = LoopbackHttpServer::Reply;

namespace {
constexpr qint64 minute = 60 * 1000;

// A reply that announces far more than any picture request may take.
Reply tooLarge()
{
    return Reply::streamed("{", qint64(64) << 20);
}

QByteArray searchReply(const QUrl& base)
{
    const QJsonObject photo{
        {"id", "p1"}, {"likes", 5}, {"urls", QJsonObject{{"regular", base.toString() + "/photos/p1.png"}}}};
    return QJsonDocument(QJsonObject{{"results", QJsonArray{photo}}}).toJson();
}
} // namespace

// Each showing of Explore makes its word cards afresh, and a card without a
// cached picture asks the picture sources for it. With the sources failing
// (here: every reply past the size limit) each visit asked again for every
// picture; a failed one now waits before it is asked again in the session,
// longer after each failure, or until the network comes back. The real
// picture service, cache and card, against the loopback server, on a clock
// the test moves.
class TestWordPictureWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedPictureIsNotAskedAgainOnTheNextVisit();
    void pictureThatDoesNotDecodeWaitsToo();
    void waitGrowsToAnHour_data();
    void waitGrowsToAnHour();
    void anotherSourceEndsTheWaits();

private:
    // One visit: the card made and shown, as Explore makes it, until its
    // fetch (if it started one) has ended. The requests it made; -1 when the
    // fetch never ended.
    int requestsOfAVisit(const DailyWordEntry& entry);
    // One ask of the service for the terms, a fetch or a probe, until it has
    // answered: the requests it made; -1 when it never answered.
    int requestsOfAnAsk(const QStringList& terms, bool probe);

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeNetworkStatus> m_network;
    std::unique_ptr<UnsplashImageService> m_pictures;
    WordImageCache m_pictureCache;
};

void TestWordPictureWaits::initTestCase()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    Settings::shared().setValue(SettingsKeys::unsplashAPIBaseURL, m_server->baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::unsplashWebBaseURL, m_server->baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::wikipediaAPIBaseURL, m_server->baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::unsplashAccessKey, QStringLiteral("test-key"));
}

void TestWordPictureWaits::init()
{
    QDir(WordImageCache::cacheDirectory()).removeRecursively();
    m_server->clearRoutes();
    m_server->clearRequests();
    m_server->setFallback(tooLarge());
    m_clock = std::make_unique<ManualClock>();
    // As the app makes them (AppServices): the service hears the network's return.
    m_network = std::make_unique<FakeNetworkStatus>();
    m_pictures = std::make_unique<UnsplashImageService>(testHttp(), m_network.get());
}

void TestWordPictureWaits::cleanup()
{
    m_pictures.reset();
    m_network.reset();
    m_clock.reset();
}

int TestWordPictureWaits::requestsOfAVisit(const DailyWordEntry& entry)
{
    const int before = m_server->requestCount();
    WordOfTheDayCard card(entry, WordOfTheDayCard::Pictures{m_pictures.get(), &m_pictureCache, nullptr}, 323,
                          207, {}, {});
    card.show();
    // It reads its cache file on a worker first; once that read has
    // answered, the card has decided whether to ask.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    if (card.isLoading() && !QTest::qWaitFor([&] { return !card.isLoading(); }, 60000)) {
        return -1;
    }
    return m_server->requestCount() - before;
}

int TestWordPictureWaits::requestsOfAnAsk(const QStringList& terms, bool probe)
{
    const int before = m_server->requestCount();
    bool answered = false;
    // Whatever becomes of the wait, no answer comes after the test.
    QObject context;
    if (probe) {
        m_pictures->checkImageAvailability(
            terms, [&](bool) { answered = true; }, &context);
    } else {
        m_pictures->fetchImage(
            terms, [&](UnsplashImageResult) { answered = true; }, &context);
    }
    if (!QTest::qWaitFor([&] { return answered; }, 60000)) {
        return -1;
    }
    return m_server->requestCount() - before;
}

void TestWordPictureWaits::failedPictureIsNotAskedAgainOnTheNextVisit()
{
    LogCapture log;
    const DailyWordEntry entry = WordPool::wordPool().at(0);
    // The photo search, then the encyclopedia, for each term.
    const int everyTerm = 2 * int(entry.searchTerms.size());

    QCOMPARE(requestsOfAVisit(entry), everyTerm);
    QCOMPARE(requestsOfAVisit(entry), 0);
    m_clock->advance(UnsplashImageService::firstRetryWaitMs - 1);
    QCOMPARE(requestsOfAVisit(entry), 0);
    m_clock->advance(1);
    QCOMPARE(requestsOfAVisit(entry), everyTerm);
    // Failed twice: it waits twice as long.
    m_clock->advance(UnsplashImageService::firstRetryWaitMs);
    QCOMPARE(requestsOfAVisit(entry), 0);
    m_clock->advance(UnsplashImageService::firstRetryWaitMs);
    QCOMPARE(requestsOfAVisit(entry), everyTerm);

    // The network comes back: the next visit asks at once.
    m_network->offline = true;
    QCOMPARE(requestsOfAVisit(entry), 0);
    m_network->comeBack();
    QCOMPARE(requestsOfAVisit(entry), everyTerm);
    // Only a failure that was asked for is told.
    QCOMPARE(log.linesStartingWith("Quillomarch: ").size(), 4);

    // Once the source answers again, the picture is shown and kept as
    // before, and the next visit reads it from the cache.
    m_server->route("/search/photos", Reply::json(searchReply(m_server->baseUrl())));
    Reply picture;
    picture.body = encodedPicture(QSize(64, 40));
    m_server->route("/photos/p1.png", picture);
    m_network->comeBack();
    WordOfTheDayCard card(entry, WordOfTheDayCard::Pictures{m_pictures.get(), &m_pictureCache, nullptr}, 323,
                          207, {}, {});
    card.show();
    QTRY_VERIFY_WITH_TIMEOUT(card.hasPicture(), 60000);
    QVERIFY(WordImageCache::holdsEntryFor(entry.word));
    const int before = m_server->requestCount();
    WordOfTheDayCard again(entry, WordOfTheDayCard::Pictures{m_pictures.get(), &m_pictureCache, nullptr}, 323,
                           207, {}, {});
    again.show();
    QTRY_VERIFY_WITH_TIMEOUT(again.hasPicture(), 60000);
    QCOMPARE(m_server->requestCount(), before);
    QCOMPARE(log.linesStartingWith("Quillomarch: ").size(), 4);
}

// Bytes whose header reads as a picture but which do not decode fail on the
// card, not in the service: they wait all the same.
void TestWordPictureWaits::pictureThatDoesNotDecodeWaitsToo()
{
    const QByteArray whole = encodedPicture(QSize(640, 400), "PNG", Qt::darkRed);
    Reply picture;
    picture.body = whole.left(whole.size() / 2);
    QVERIFY(!picture.body.isEmpty());
    m_server->route("/search/photos", Reply::json(searchReply(m_server->baseUrl())));
    m_server->route("/photos/p1.png", picture);
    LogCapture log;
    const DailyWordEntry entry = WordPool::wordPool().at(0);

    QCOMPARE(requestsOfAVisit(entry), 2);
    QCOMPARE(log.linesStartingWith("Quillomarch: "),
             QStringList{"Quillomarch: image fetch failed for 'Serendipity': invalidResponse"});
    QCOMPARE(requestsOfAVisit(entry), 0);
    m_clock->advance(UnsplashImageService::firstRetryWaitMs);
    QCOMPARE(requestsOfAVisit(entry), 2);
}

void TestWordPictureWaits::waitGrowsToAnHour_data()
{
    QTest::addColumn<bool>("probe");
    QTest::newRow("a picture fetched") << false;
    // The AI list's probe, made for each of its words at every visit.
    QTest::newRow("a picture probed for") << true;
}

// A minute, then twice as long after each further failure, never past an
// hour; the fetch and the probe of one word wait apart.
void TestWordPictureWaits::waitGrowsToAnHour()
{
    QFETCH(bool, probe);
    const QStringList other{QStringLiteral("Cherry blossom")};
    QCOMPARE(requestsOfAnAsk(other, !probe), 2);
    QCOMPARE(requestsOfAnAsk(other, probe), 2);
    QCOMPARE(requestsOfAnAsk(other, !probe), 0);

    const QStringList terms{QStringLiteral("Mayfly")};
    for (const qint64 wait : {1, 2, 4, 8, 16, 32, 60, 60}) {
        QCOMPARE(requestsOfAnAsk(terms, probe), 2);
        QCOMPARE(requestsOfAnAsk(terms, probe), 0);
        m_clock->advance(wait * minute - 1);
        QCOMPARE(requestsOfAnAsk(terms, probe), 0);
        m_clock->advance(1);
    }
}

// A key entered, or another host set, while lists wait: they are asked at
// once, as a key was always read anew at every use. So is a list asked twice
// at once, which waits only a minute for its two failures.
void TestWordPictureWaits::anotherSourceEndsTheWaits()
{
    const QStringList terms{QStringLiteral("Soap bubble")};
    std::optional<UnsplashImageResult> first;
    std::optional<UnsplashImageResult> second;
    QObject context;
    m_pictures->fetchImage(
        terms, [&](UnsplashImageResult result) { first = result; }, &context);
    m_pictures->fetchImage(
        terms, [&](UnsplashImageResult result) { second = result; }, &context);
    QTRY_VERIFY_WITH_TIMEOUT(first && second, 60000);
    QCOMPARE(m_server->requestCount(), 4);
    m_clock->advance(UnsplashImageService::firstRetryWaitMs);
    QCOMPARE(requestsOfAnAsk(terms, false), 2);

    QCOMPARE(requestsOfAnAsk(terms, false), 0);
    Settings::shared().setValue(SettingsKeys::unsplashAccessKey, QStringLiteral("another-key"));
    QCOMPARE(requestsOfAnAsk(terms, false), 2);
    QCOMPARE(requestsOfAnAsk(terms, false), 0);
    Settings::shared().setValue(SettingsKeys::wikipediaAPIBaseURL, m_server->baseUrl().toString());
    QCOMPARE(requestsOfAnAsk(terms, false), 2);
}

QUILLOMARCH_GUITEST_MAIN(TestWordPictureWaits)
#include "TestWordPictureWaits.moc"
