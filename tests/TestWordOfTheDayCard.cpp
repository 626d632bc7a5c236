/*
 * Drives one word card end to end: a loopback HTTP server answers the picture search, the picture
 * download and the Wikipedia API, and the card reaches it through a fresh picture service and the
 * on-disk picture cache. initTestCase points every base URL in the shared settings at that server
 * once. Before each test, init wipes the cache directory, the routes, the recorded requests and
 * the counters, so each test sets up its replies with servePhoto before building the card with
 * card(). The tests poll with QTRY_ macros because fetching and decoding finish after the card is
 * shown, and a log capture checks that each failure is written exactly once.
 */
#include "TestHttp.h"
#include "FakeUrlOpener.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "PictureBytes.h"
#include "TestEnvironment.h"

#include "services/pictures/UnsplashImageService.h"
#include "services/pictures/WordImageCache.h"
#include "utilities/Settings.h"
#include "views/explore/WordOfTheDayCard.h"
#include "views/explore/WordPool.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

namespace {
// A small real PNG, 64 x 40 by default; the tests that check a decoded size rely on this default.
QByteArray pngBytes(const QColor& color = Qt::darkCyan, const QSize& size = QSize(64, 40))
{
    return encodedPicture(size, "PNG", color);
}

// The tests save and check rows 0, 1, 2 and 142 under the words Serendipity, Ephemeral,
// Mellifluous and Zephyr.
DailyWordEntry poolEntry(int row)
{
    return WordPool::wordPool().at(row);
}

QByteArray searchReply(const QUrl& base, const QString& name)
{
    // One search result whose picture address and photographer profile point back at the loopback
    // server, so the picture download lands on the /photos/p1.jpg route that servePhoto sets.
    const QJsonObject photo{
        {"id", "p1"},
        {"likes", 5},
        {"urls", QJsonObject{{"regular", base.toString() + "/photos/p1.jpg"}}},
        {"user", QJsonObject{{"name", name}, {"links", QJsonObject{{"html", base.toString() + "/@ann"}}}}}};
    return QJsonDocument(QJsonObject{{"results", QJsonArray{photo}}}).toJson();
}

void hover(QWidget* widget, bool inside)
{
    if (inside) {
        // The enter event sits at (20, 20), inside the card, so it counts as the pointer entering;
        // a plain Leave event is enough to end the hover.
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), widget->mapToGlobal(QPointF(20, 20)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}
} // namespace

// One word card on the offscreen platform, its picture fetched from the
// loopback server through the real picture service and kept in the real
// picture cache.
class TestWordOfTheDayCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void textSizes_data();
    void textSizes();
    void linesFollowTheReason_data();
    void linesFollowTheReason();

    void fetchedPictureIsCachedWithItsCredit();
    void cachedPictureNeedsNoRequest();
    void pictureKeptForAnotherWordIsFetchedAfresh();
    void failedFetchLeavesTheGradientAndLogsOnce();
    void undecodableBytesAreNeitherKeptNorCredited();
    void clearingTheCacheFetchesAgain();
    void largeDownloadIsKeptAtTheCardsSize();
    void oversizedPictureIsNeverDecoded_data();
    void oversizedPictureIsNeverDecoded();

    void hoverShowsRemoveAndClicksGoWhereTheyBelong();
    void creditLinksOpenOnlyWebPagesWithTheNameEscaped();
    void longPhotographerNameIsElidedWithinTheCard();

private:
    // Made once for the whole run in initTestCase, because the settings hold its address; init
    // clears its routes and recorded requests.
    std::unique_ptr<LoopbackHttpServer> m_server;
    // The picture service as the app makes it (AppServices), afresh for each
    // test: a picture one test fails waits in the service before it is
    // asked again.
    std::unique_ptr<UnsplashImageService> m_pictures;
    // Kept across tests, but init removes its directory, so every test starts with no picture on
    // disk.
    WordImageCache m_pictureCache;
    // The app's opener, as the Explore tab hands it to its cards.
    FakeUrlOpener m_opener;
    // Count calls to the card's tap and dismiss callbacks; init sets both back to zero.
    int m_taps = 0;
    int m_dismissals = 0;
    // Long enough that the fetching state outlasts the polls that look for it.
    int m_pictureDelayMs = 0;
    // Builds and shows a card 207 pixels high, wired to this fixture's service, cache, opener and
    // counters; showing it is what starts the picture load.
    std::unique_ptr<WordOfTheDayCard> card(const DailyWordEntry& entry, int width = 323);
    // Routes both the search and the picture; the picture reply takes m_pictureDelayMs as it is at
    // this call, so a test must set the delay first.
    void servePhoto(const QString& photographer = QStringLiteral("Ann Lee"),
                    const QByteArray& bytes = pngBytes());
};

void TestWordOfTheDayCard::initTestCase()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    // Every base URL points at the loopback server, so no test reaches the network; an access key
    // is set as well.
    Settings::shared().setValue(SettingsKeys::unsplashAPIBaseURL, m_server->baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::unsplashWebBaseURL, m_server->baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::wikipediaAPIBaseURL, m_server->baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::unsplashAccessKey, QStringLiteral("test-key"));
}

void TestWordOfTheDayCard::init()
{
    // Removing the cache directory first keeps a picture saved by one test from satisfying the
    // next.
    QDir(WordImageCache::cacheDirectory()).removeRecursively();
    m_server->clearRoutes();
    m_server->clearRequests();
    m_taps = 0;
    m_dismissals = 0;
    m_pictureDelayMs = 0;
    m_pictures = std::make_unique<UnsplashImageService>(testHttp());
}

std::unique_ptr<WordOfTheDayCard> TestWordOfTheDayCard::card(const DailyWordEntry& entry, int width)
{
    auto c = std::make_unique<WordOfTheDayCard>(
        entry, WordOfTheDayCard::Pictures{m_pictures.get(), &m_pictureCache, &m_opener}, width, 207,
        [this] { ++m_taps; }, [this] { ++m_dismissals; });
    c->show();
    return c;
}

void TestWordOfTheDayCard::servePhoto(const QString& photographer, const QByteArray& bytes)
{
    m_server->route("/search/photos",
                    LoopbackHttpServer::Reply::json(searchReply(m_server->baseUrl(), photographer)));
    LoopbackHttpServer::Reply picture;
    picture.headers = {{"Content-Type", "image/png"}};
    picture.body = bytes;
    picture.delayMs = m_pictureDelayMs;
    m_server->route("/photos/p1.jpg", picture);
}

void TestWordOfTheDayCard::textSizes_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("word");
    QTest::addColumn<double>("definition");
    QTest::addColumn<double>("reason");
    QTest::addColumn<QList<int>>("pixels");
    // Each row gives the exact sizes and their rounded pixels; at width 300 the word size 19.5
    // rounds to 20, because qRound rounds halves away from zero, and 11.4 rounds to 11.
    QTest::newRow("200: every size at its floor") << 200.0 << 18.0 << 11.0 << 8.0 << QList<int>{18, 11, 8};
    QTest::newRow("300: between the bounds") << 300.0 << 19.5 << 11.4 << 8.0 << QList<int>{20, 11, 8};
    QTest::newRow("400: word and definition capped")
        << 400.0 << 26.0 << 14.0 << 10.0 << QList<int>{26, 14, 10};
}

void TestWordOfTheDayCard::textSizes()
{
    QFETCH(double, width);
    QFETCH(double, word);
    QFETCH(double, definition);
    QFETCH(double, reason);
    QFETCH(QList<int>, pixels);
    const WordOfTheDayCard::TextSizes sizes = WordOfTheDayCard::textSizes(width);
    // Compares with a tolerance of 1e-9 and prints the actual size on failure.
    QVERIFY2(qAbs(sizes.word - word) < 1e-9, qPrintable(QString::number(sizes.word)));
    QVERIFY2(qAbs(sizes.definition - definition) < 1e-9, qPrintable(QString::number(sizes.definition)));
    QVERIFY2(qAbs(sizes.reason - reason) < 1e-9, qPrintable(QString::number(sizes.reason)));
    QCOMPARE((QList<int>{qRound(sizes.word), qRound(sizes.definition), qRound(sizes.reason)}), pixels);
}

void TestWordOfTheDayCard::linesFollowTheReason_data()
{
    QTest::addColumn<std::optional<QString>>("why");
    QTest::addColumn<int>("definitionLines");
    QTest::addColumn<int>("reasonLines");
    const QString longReason =
        QStringLiteral("Pairs with the words in your journal about light and colour, and "
                       "reads well in essays, reviews and long-form journalism alike.");
    // With no reason at all the definition gets two lines, while an empty but present reason draws
    // no reason line and still cuts the definition to one.
    QTest::newRow("pool word: two lines of definition") << std::optional<QString>() << 2 << 0;
    QTest::newRow("empty reason: none drawn, one definition line")
        << std::optional<QString>(QString()) << 1 << 0;
    QTest::newRow("reason: one definition line, two reason lines")
        << std::optional<QString>(longReason) << 1 << 2;
}

void TestWordOfTheDayCard::linesFollowTheReason()
{
    QFETCH(std::optional<QString>, why);
    QFETCH(int, definitionLines);
    QFETCH(int, reasonLines);
    DailyWordEntry entry = poolEntry(0);
    entry.definition =
        QStringLiteral("Finding something wonderful by chance, in places nobody would think of "
                       "looking, on a day when nothing else went right");
    entry.why = why;
    // The narrow 200-pixel card and the long definition let the line limits decide the count; the
    // first drawn line is the word in lower case.
    auto c = card(entry, 200);
    const QStringList lines = c->drawnLines();
    QCOMPARE(lines.first(), QStringLiteral("serendipity"));
    // One line for the word, plus the expected definition and reason lines.
    QCOMPARE(lines.size(), 1 + definitionLines + reasonLines);
}

void TestWordOfTheDayCard::fetchedPictureIsCachedWithItsCredit()
{
    m_pictureDelayMs = 1000;
    servePhoto();
    auto c = card(poolEntry(0));
    // The first poll catches the load while the delayed picture is still on its way; once the
    // picture is in, loading is over and the file sits in the cache.
    QTRY_VERIFY(c->isLoading());
    QTRY_VERIFY(c->hasPicture());
    QVERIFY(!c->isLoading());
    QVERIFY(QFile::exists(WordImageCache::fileURL("Serendipity")));
    QVERIFY(c->attribution());
    QCOMPARE(c->attribution()->photographerName, QStringLiteral("Ann Lee"));
    // The credit line shows the photographer's name taken from the search reply.
    QVERIFY(c->creditLine()->isVisible());
    QVERIFY(c->creditLine()->text().contains("Photo by Ann Lee"));
    // The search asked for the first of the entry's search terms.
    QVERIFY(m_server->requests().first().query().contains("query=Serendipity"));
}

void TestWordOfTheDayCard::cachedPictureNeedsNoRequest()
{
    // A picture saved with no credit, so the card can show it straight from the cache.
    WordImageCache::save(pngBytes(), "Ephemeral", std::nullopt);
    auto c = card(poolEntry(1));
    QVERIFY2(!c->hasPicture(), "decoded on a worker, never inside show()");
    QTRY_VERIFY(c->hasPicture());
    QVERIFY(!c->isLoading());
    QVERIFY2(!c->creditLine()->isVisible(), "a picture without a credit file shows no credit line");
    // The wait gives any stray request time to reach the server before the count is read.
    QTest::qWait(100);
    QCOMPARE(m_server->requestCount(), 0);
}

// "Seren-dipity" and "Serendipity" share the file names; the card of the one
// never shows the other's picture or credit.
void TestWordOfTheDayCard::pictureKeptForAnotherWordIsFetchedAfresh()
{
    // Both words map to one cache file, which is the condition this test needs.
    QCOMPARE(WordImageCache::fileURL("Seren-dipity"), WordImageCache::fileURL("Serendipity"));
    QVERIFY(WordImageCache::save(pngBytes(), "Seren-dipity",
                                 UnsplashAttribution{"Someone Else", "https://unsplash.example/@else", "u"}));
    servePhoto();
    auto c = card(poolEntry(0));
    QTRY_VERIFY(c->hasPicture());
    QVERIFY(c->attribution());
    QCOMPARE(c->attribution()->photographerName, QStringLiteral("Ann Lee"));
    QVERIFY(m_server->requests().first().query().contains("query=Serendipity"));
    // Kept now for its own word.
    QVERIFY(WordImageCache::holdsEntryFor("Serendipity"));
    QVERIFY(!WordImageCache::holdsEntryFor("Seren-dipity"));
}

void TestWordOfTheDayCard::failedFetchLeavesTheGradientAndLogsOnce()
{
    LogCapture log;
    // No route is set, so the search finds nothing and the failure is reported as noResults;
    // matching the exact one-line list proves it is logged once.
    auto c = card(poolEntry(142));
    QTRY_COMPARE(log.linesStartingWith("Quillomarch: "),
                 QStringList{"Quillomarch: image fetch failed for 'Zephyr': noResults"});
    QVERIFY(!c->isLoading());
    QVERIFY(!c->hasPicture());
}

void TestWordOfTheDayCard::undecodableBytesAreNeitherKeptNorCredited()
{
    LogCapture log;
    // The picture route answers with HTML, and the card reports this with the same failure as an
    // empty search.
    servePhoto(QStringLiteral("Ann Lee"), QByteArray("<html>not a picture</html>"));
    auto c = card(poolEntry(0));
    QTRY_COMPARE(log.linesStartingWith("Quillomarch: "),
                 QStringList{"Quillomarch: image fetch failed for 'Serendipity': noResults"});
    QVERIFY(!c->isLoading());
    QVERIFY(!c->hasPicture());
    QVERIFY(!c->attribution());
    QVERIFY(!c->creditLine()->isVisible());
    QVERIFY2(!QFile::exists(WordImageCache::fileURL("Serendipity")),
             "bytes that are no picture are not cached");
}

void TestWordOfTheDayCard::clearingTheCacheFetchesAgain()
{
    m_pictureDelayMs = 1000;
    servePhoto();
    auto c = card(poolEntry(0));
    QTRY_VERIFY(c->hasPicture());
    // Taken after the first picture is in, so any later request must come from the refetch.
    const int requests = m_server->requestCount();
    m_pictureCache.clearAll();
    // Clearing the shared cache takes the picture and credit off the card straight away, not after
    // the next fetch.
    QVERIFY2(!c->hasPicture() && !c->attribution(), "the picture and its credit go at once");
    QTRY_VERIFY(c->isLoading());
    QTRY_VERIFY(c->hasPicture());
    QVERIFY(m_server->requestCount() > requests);
}

// A photo many times the card's size: the card keeps it decoded just large
// enough to cover itself (each whole 6000 x 4000 photo held ~96 MB), the cache
// keeps the bytes as sent, and a larger card reads it again at its new size.
void TestWordOfTheDayCard::largeDownloadIsKeptAtTheCardsSize()
{
    const QSize photo(3000, 2000);
    servePhoto(QStringLiteral("Ann Lee"), pngBytes(Qt::darkRed, photo));
    auto c = card(poolEntry(0));
    QTRY_VERIFY(c->hasPicture());
    // For example, for a 323 x 207 card at pixel ratio 1, scaling 3000 x 2000 by expanding keeps
    // width 323 and gives height 323*2000/3000, which is 215 after integer division.
    const QSize cover = c->size() * c->devicePixelRatioF();
    QCOMPARE(c->pictureSize(), photo.scaled(cover, Qt::KeepAspectRatioByExpanding));
    QVERIFY(c->attribution());
    // The file on disk still reads at the full size that was sent.
    QCOMPARE(QImageReader(WordImageCache::fileURL("Serendipity")).size(), photo);

    // A larger card needs more pixels, so the card reads the cached file again at the new size;
    // the size is therefore polled.
    c->setCardSize(900, 600);
    QTRY_COMPARE(c->pictureSize(),
                 photo.scaled(QSize(900, 600) * c->devicePixelRatioF(), Qt::KeepAspectRatioByExpanding));
}

void TestWordOfTheDayCard::oversizedPictureIsNeverDecoded_data()
{
    QTest::addColumn<bool>("alreadyCached");
    QTest::newRow("downloaded") << false;
    QTest::newRow("left in the cache") << true;
}

// A few kilobytes that unpack to 5600 x 5600 pixels: decoded whole, each
// showing of Explore froze the window for seconds. Refused from the header:
// a download is not kept, and a cached one counts as a miss.
void TestWordOfTheDayCard::oversizedPictureIsNeverDecoded()
{
    QFETCH(bool, alreadyCached);
    // A blank PNG that is small to send but whose header declares 5600 x 5600.
    const QByteArray hugeBytes = blankPng(QSize(5600, 5600));
    QVERIFY(!hugeBytes.isEmpty());

    LogCapture log;
    if (alreadyCached) {
        // The oversized file is refused as a cache miss, so the card downloads the 64 x 40 picture
        // and overwrites the file.
        QVERIFY(WordImageCache::save(hugeBytes, "Serendipity", std::nullopt));
        servePhoto();
        auto c = card(poolEntry(0));
        QTRY_VERIFY(c->hasPicture());
        QCOMPARE(c->pictureSize(), QSize(64, 40));
        QVERIFY2(m_server->requestCount() > 0, "the refused picture is fetched again");
        QCOMPARE(QImageReader(WordImageCache::fileURL("Serendipity")).size(), QSize(64, 40));
    } else {
        // Here the download itself is oversized, so it is refused like undecodable bytes: it is
        // logged as noResults, not credited and not saved.
        servePhoto(QStringLiteral("Ann Lee"), hugeBytes);
        auto c = card(poolEntry(0));
        QTRY_COMPARE(log.linesStartingWith("Quillomarch: "),
                     QStringList{"Quillomarch: image fetch failed for 'Serendipity': noResults"});
        QVERIFY(!c->hasPicture());
        QVERIFY(!c->attribution());
        QVERIFY(!QFile::exists(WordImageCache::fileURL("Serendipity")));
    }
}

void TestWordOfTheDayCard::hoverShowsRemoveAndClicksGoWhereTheyBelong()
{
    WordImageCache::save(pngBytes(), "Ephemeral", std::nullopt);
    auto c = card(poolEntry(1));
    QVERIFY(!c->removeButton()->isVisible());
    hover(c.get(), true);
    QVERIFY(c->isHovered());
    QVERIFY(c->removeButton()->isVisible());
    // The button sits 10 pixels in from the top-left corner and is 32 pixels square.
    QCOMPARE(c->removeButton()->geometry(), QRect(10, 10, 32, 32));
    QCOMPARE(c->removeButton()->toolTip(), QStringLiteral("Remove this card"));

    // A click on the remove button dismisses the card without also counting as a tap on the card.
    QTest::mouseClick(c->removeButton(), Qt::LeftButton);
    QCOMPARE(m_dismissals, 1);
    QCOMPARE(m_taps, 0);
    // A click at (150, 100), away from the button, counts as a tap.
    QTest::mouseClick(c.get(), Qt::LeftButton, {}, QPoint(150, 100));
    QCOMPARE(m_taps, 1);
    QCOMPARE(m_dismissals, 1);
    hover(c.get(), false);
    QVERIFY(!c->removeButton()->isVisible());
}

void TestWordOfTheDayCard::creditLinksOpenOnlyWebPagesWithTheNameEscaped()
{
    m_opener.opened.clear();
    const QString profile =
        m_server->baseUrl().toString() + "/@ann?utm_source=Quillomarch&utm_medium=referral";
    const QString home = m_server->baseUrl().toString() + "/?utm_source=Quillomarch&utm_medium=referral";
    WordImageCache::save(pngBytes(), "Ephemeral",
                         UnsplashAttribution{QStringLiteral("<b>Ann & Bo</b>"), profile, home});
    auto c = card(poolEntry(1));
    QTRY_VERIFY(c->creditLine()->isVisible());
    const QString html = c->creditLine()->text();
    // The name's markup is escaped in the label's rich text, so it shows as literal text and adds
    // no bold.
    QVERIFY2(html.contains("Photo by &lt;b&gt;Ann &amp; Bo&lt;/b&gt;"), qPrintable(html));
    QVERIFY2(!html.contains("<b>"), qPrintable(html));
    // Emitting linkActivated stands for a click on each link; both reach the opener in order, and
    // neither counts as a tap on the card.
    emit c->creditLine()->linkActivated(profile);
    emit c->creditLine()->linkActivated(home);
    QCOMPARE(m_opener.opened, (QList<QUrl>{QUrl(profile), QUrl(home)}));
    QCOMPARE(m_taps, 0);

    // A credit whose address is no web page draws no credit line at all.
    WordImageCache::save(
        pngBytes(), "Mellifluous",
        UnsplashAttribution{QStringLiteral("Eve"), QStringLiteral("javascript:alert(1)"), home});
    auto other = card(poolEntry(2));
    QTRY_VERIFY(other->hasPicture());
    QVERIFY(!other->creditLine()->isVisible());
    emit other->creditLine()->linkActivated(QStringLiteral("javascript:alert(1)"));
    // The hidden line's link never reaches the opener: nothing is opened and nothing is refused.
    QCOMPARE(m_opener.opened.size(), 2);
    QVERIFY(m_opener.refused.isEmpty());
}

// A name longer than the card is cut with an ellipsis; the line stays within
// the card's edges and still names the service.
void TestWordOfTheDayCard::longPhotographerNameIsElidedWithinTheCard()
{
    // Four copies of a long name, far wider than a 323-pixel card.
    const QString name = QStringLiteral("Maximiliana Theodora Alexandrina von Hohenberg-Lichtenstein ").repeated(4);
    WordImageCache::save(pngBytes(), "Ephemeral",
                         UnsplashAttribution{name, m_server->baseUrl().toString() + "/@max",
                                             m_server->baseUrl().toString() + "/"});
    auto c = card(poolEntry(1), 323);
    QTRY_VERIFY(c->creditLine()->isVisible());
    const QRect line = c->creditLine()->geometry();
    // QRect::right() is left + width - 1, so right() < width - 10 + 1 keeps the line's last pixel
    // inside the 10-pixel margin on the right.
    QVERIFY2(line.left() >= 10 && line.right() < c->width() - 10 + 1,
             qPrintable(QStringLiteral("credit at %1..%2 in a card of %3")
                            .arg(line.left())
                            .arg(line.right())
                            .arg(c->width())));
    const QString html = c->creditLine()->text();
    // The label shows an ellipsis, still names the service and never holds the whole name.
    QVERIFY2(html.contains(QStringLiteral("…")) && html.contains("Unsplash") && !html.contains(name.trimmed()),
             qPrintable(html));

    // A wider card shows more of the name, still within its edges.
    c->setCardSize(600, 207);
    QTRY_VERIFY(c->creditLine()->geometry().right() < 600 - 10 + 1);
    QVERIFY(c->creditLine()->geometry().left() >= 10);
    // The text grows, showing more of the name.
    QVERIFY(c->creditLine()->text().size() > html.size());
}

QUILLOMARCH_GUITEST_MAIN(TestWordOfTheDayCard)
#include "TestWordOfTheDayCard.moc"
