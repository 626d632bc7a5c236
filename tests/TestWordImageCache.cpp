/*
 * Exercises WordImageCache, which keeps a word's downloaded picture and a small JSON record side
 * by side in one application-support folder. Both files are named from a lower-cased key of the
 * word. save writes both halves or reports failure and leaves neither. load and loadAttribution
 * answer only for the word the entry was kept for, only through real files rather than links, and
 * only for pictures that decode within a size limit. clearAll empties the folder and signals; init
 * deletes the folder before every test, so each test starts with nothing kept.
 */
#include "PictureBytes.h"
#include "TestEnvironment.h"

#include "services/pictures/WordImageCache.h"
#include "utilities/AppPaths.h"
#include "utilities/Settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace {
QString folder()
{
    // The folder every expected path is built from; tests compare the cache's own paths against it
    // rather than trusting the cache alone.
    return AppPaths::applicationSupportDir() + "/WordOfTheDayImages";
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, so a comparison fails instead of the test
    // stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One full credit, saved and compared by value across many tests; its links carry the same
// referral query seen in creditJson_data's fallback link.
const UnsplashAttribution credit{"Ansel",
                                 "https://unsplash.example/@ansel?utm_source=Quillomarch&utm_medium=referral",
                                 "https://unsplash.example/?utm_source=Quillomarch&utm_medium=referral"};
} // namespace

// Lets std::optional<QString> serve as a QTest data column, where no value means the JSON must be
// refused.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestWordImageCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fileNames_data();
    void fileNames();
    void pictureAndCreditRoundTrip_data();
    void pictureAndCreditRoundTrip();
    void savingWithoutCreditRemovesTheOldCredit();
    void longWordsAreKept_data();
    void longWordsAreKept();
    void entryAnswersOnlyTheWordItWasKeptFor_data();
    void entryAnswersOnlyTheWordItWasKeptFor();
    void olderEntryAnswersOnlyAWordItsKeyKeepsWhole_data();
    void olderEntryAnswersOnlyAWordItsKeyKeepsWhole();
    void unreadablePictureLoadsAsNone();
    void oversizedPictureLoadsAsNone();
    void failedWritesKeepPictureAndCreditInStep_data();
    void failedWritesKeepPictureAndCreditInStep();
    void saveRecreatesAFolderRemovedFromOutside();
    void linksInTheFolderAreNeverFollowed();

    void creditJson_data();
    void creditJson();
    void creditWritesItsMembersInOrder();

    void clearAllRemovesEveryFileAndSignals();
    void clearAllOnAnEmptyFolderStillSignals();
    void clearAllWithoutAListableFolderDoesNothing();
};

void TestWordImageCache::initTestCase()
{
    // A credit without its own Unsplash link falls back to this base address with the referral
    // query added, as the home link in creditJson_data shows.
    Settings::shared().setValue(SettingsKeys::unsplashWebBaseURL, "https://unsplash.example/");
}

void TestWordImageCache::init()
{
    // Each test then starts without the folder, so files from an earlier test cannot answer a
    // lookup, and fileNames can see the cache create the folder.
    QDir(folder()).removeRecursively();
}

void TestWordImageCache::fileNames_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("key");
    // Keys lower-case the word, turn a space into an underscore and drop hyphens, apostrophes and
    // tabs, while letters outside ASCII stay.
    QTest::newRow("capitalised") << "Ephemeral"
                                 << "ephemeral";
    QTest::newRow("lower-case") << "ephemeral"
                                << "ephemeral";
    QTest::newRow("phrase") << "ice cream"
                            << "ice_cream";
    QTest::newRow("hyphen") << "X-ray"
                            << "xray";
    QTest::newRow("apostrophe") << "don't"
                                << "dont";
    QTest::newRow("accented letter") << "Flâneur"
                                     << "flâneur";
    QTest::newRow("tab joins the parts") << "ice\tcream"
                                         << "icecream";
    // A word of punctuation alone gives an empty key, so its files are ".png" and
    // "_attribution.json", shared by every such word.
    QTest::newRow("only punctuation") << "?!"
                                      << "";
    // The longest names with room for the record's ending and the writer's
    // temporary copy.
    QTest::newRow("76 CJK letters and 2 more") << QString(76, QChar(0x8A9E)) + "ab" << QString(76, QChar(0x8A9E)) + "ab";
    // Both longest keys are 230 bytes in UTF-8: 76 three-byte letters plus 2 ASCII bytes, or 115
    // two-byte letters. The Cyrillic row also shows lower-casing beyond ASCII.
    QTest::newRow("115 Cyrillic letters") << QString(115, QChar(0x042F)) << QString(115, QChar(0x044F));
}

void TestWordImageCache::fileNames()
{
    QFETCH(QString, word);
    QFETCH(QString, key);
    // The record's name adds "_attribution.json" to the same key the picture's name uses.
    QCOMPARE(WordImageCache::fileURL(word), folder() + '/' + key + ".png");
    QCOMPARE(WordImageCache::attributionFileURL(word), folder() + '/' + key + "_attribution.json");
    // init deleted the folder, so merely asking for a name must have made it again.
    QVERIFY(QFileInfo(folder()).isDir());
}

void TestWordImageCache::pictureAndCreditRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("withCredit");
    QTest::addColumn<QSize>("size");
    // The size column is what load decodes, whatever the file is called.
    QTest::newRow("PNG with credit") << encodedPicture({40, 30}, "PNG") << true << QSize(40, 30);
    // The ".png" name says nothing: pictures are kept as downloaded.
    QTest::newRow("JPEG without credit") << encodedPicture({40, 30}, "JPEG") << false << QSize(40, 30);
    // Qt reads GIF but cannot write it: one transparent pixel.
    QTest::newRow("GIF with credit") << QByteArray::fromBase64(
                                            "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7")
                                     << true << QSize(1, 1);
    // Every format must decode through load even though each picture is kept under a ".png" name.
    QTest::newRow("WebP without credit") << encodedPicture({40, 30}, "WEBP") << false << QSize(40, 30);
}

void TestWordImageCache::pictureAndCreditRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, withCredit);
    QFETCH(QSize, size);
    // An empty encoding would make the row pass or fail for the wrong reason, so the row stops
    // here with the cause.
    QVERIFY2(!bytes.isEmpty(), "the image format plugin is missing");
    WordImageCache::save(bytes, "Ephemeral", withCredit ? std::optional(credit) : std::nullopt);
    // The bytes are kept exactly as given, not re-encoded.
    QCOMPARE(readAll(folder() + "/ephemeral.png"), bytes);
    // The record names the word, with or without a credit.
    QVERIFY(readAll(folder() + "/ephemeral_attribution.json").startsWith(R"({"word":"Ephemeral")"));

    // Letter case is ignored: the word was saved as "Ephemeral" and is asked here in lower and in
    // upper case.
    const std::optional<QImage> image = WordImageCache::load("ephemeral");
    QVERIFY(image.has_value());
    QCOMPARE(image->size(), size);
    QCOMPARE(WordImageCache::loadAttribution("EPHEMERAL"), withCredit ? std::optional(credit) : std::nullopt);
    // A word never saved has no picture at all.
    QCOMPARE(WordImageCache::load("never saved"), std::nullopt);
}

void TestWordImageCache::savingWithoutCreditRemovesTheOldCredit()
{
    WordImageCache::save(encodedPicture({8, 8}, "PNG", Qt::red), "halcyon", credit);
    QVERIFY(QFile::exists(WordImageCache::attributionFileURL("halcyon")));
    const QByteArray second = encodedPicture({8, 8}, "PNG", Qt::blue);
    // A second save replaces the picture and rewrites the record, so the first credit does not
    // stay beside the new picture.
    WordImageCache::save(second, "halcyon", std::nullopt);
    QCOMPARE(readAll(WordImageCache::fileURL("halcyon")), second);
    // With no credit the record has a single member, the word as it was given.
    QCOMPARE(readAll(WordImageCache::attributionFileURL("halcyon")), QByteArray(R"({"word":"halcyon"})"));
    // No credit, yet the picture still loads: the bare record is enough for the entry to answer.
    QCOMPARE(WordImageCache::loadAttribution("halcyon"), std::nullopt);
    QVERIFY(WordImageCache::load("halcyon").has_value());
}

void TestWordImageCache::longWordsAreKept_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("sharingItsStart");
    // 89 CJK letters are 267 UTF-8 bytes and 129 Cyrillic ones 258, already past the common
    // 255-byte name limit. The two words of a row differ only in their last letter.
    const QString cjk(89, QChar(0x8A9E));
    const QString cyrillic(129, QChar(0x044F));
    QTest::newRow("90 CJK letters") << cjk + QChar(0x4E00) << cjk + QChar(0x4E8C);
    QTest::newRow("130 Cyrillic letters") << cyrillic + QChar(0x0430) << cyrillic + QChar(0x0431);
    // 77 CJK letters are 231 bytes, one past fileNames' 230-byte longest key. The other word, 76
    // letters plus "abc", is also 231 bytes and shares its first 228.
    QTest::newRow("one byte past the room") << QString(77, QChar(0x8A9E)) << QString(76, QChar(0x8A9E)) + "abc";
}

// A word whose letters alone pass the file system's limit on a name keeps its
// picture and credit all the same, apart from a word that begins alike.
void TestWordImageCache::longWordsAreKept()
{
    QFETCH(QString, word);
    QFETCH(QString, sharingItsStart);
    // save reports whether both halves were written; both long words must succeed.
    QVERIFY(WordImageCache::save(encodedPicture({8, 8}, "PNG", Qt::red), word, credit));
    QVERIFY(WordImageCache::save(encodedPicture({8, 8}, "PNG", Qt::blue), sharingItsStart, std::nullopt));
    const std::optional<QImage> picture = WordImageCache::load(word);
    QVERIFY(picture.has_value());
    // Red and blue tell the two entries apart, so names that collide after shortening would show
    // here as the wrong colour.
    QCOMPARE(picture->pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(WordImageCache::loadAttribution(word), std::optional(credit));
    const std::optional<QImage> other = WordImageCache::load(sharingItsStart);
    QVERIFY(other.has_value());
    QCOMPARE(other->pixelColor(0, 0), QColor(Qt::blue));
    // The second word was saved without a credit, so the first word's credit must not reach it.
    QCOMPARE(WordImageCache::loadAttribution(sharingItsStart), std::nullopt);
}

void TestWordImageCache::entryAnswersOnlyTheWordItWasKeptFor_data()
{
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("answers");
    // Each pair maps to the same key, yet only the word the entry was saved for answers, in any
    // letter case.
    QTest::newRow("hyphen dropped") << "re-sign" << "resign" << false;
    QTest::newRow("hyphen missing") << "resign" << "re-sign" << false;
    QTest::newRow("apostrophe") << "we'll" << "well" << false;
    QTest::newRow("phrase and underscore") << "ice cream" << "ice_cream" << false;
    QTest::newRow("punctuation-only words") << "?!" << "..." << false;
    QTest::newRow("same word") << "re-sign" << "re-sign" << true;
    QTest::newRow("letter case aside") << "Ephemeral" << "ephemeral" << true;
}

// Two words that share the file names: the picture and its credit answer only
// the word they were kept for; the other word is fetched afresh.
void TestWordImageCache::entryAnswersOnlyTheWordItWasKeptFor()
{
    QFETCH(QString, kept);
    QFETCH(QString, asked);
    QFETCH(bool, answers);
    // The words must collide on their file names, or the row would prove nothing.
    QCOMPARE(WordImageCache::fileURL(kept), WordImageCache::fileURL(asked));
    QVERIFY(WordImageCache::save(encodedPicture({8, 8}, "PNG"), kept, credit));
    // holdsEntryFor, load and loadAttribution must agree on whether the entry belongs to the word
    // asked.
    QCOMPARE(WordImageCache::holdsEntryFor(asked), answers);
    QCOMPARE(WordImageCache::load(asked).has_value(), answers);
    QCOMPARE(WordImageCache::loadAttribution(asked), answers ? std::optional(credit) : std::nullopt);
    QVERIFY(WordImageCache::holdsEntryFor(kept));
    QCOMPARE(WordImageCache::loadAttribution(kept), std::optional(credit));
}

void TestWordImageCache::olderEntryAnswersOnlyAWordItsKeyKeepsWhole_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("withCredit");
    QTest::addColumn<bool>("answers");
    // With no word in the record, an entry answers only where the key is the asked word
    // lower-cased with nothing dropped or replaced. "Xray" gives "xray" and answers; "X-ray" gives
    // the same key but loses its hyphen, so it does not.
    QTest::newRow("plain word, credit") << "xray" << true << true;
    QTest::newRow("plain word, no credit") << "xray" << false << true;
    QTest::newRow("capitalised") << "Xray" << true << true;
    QTest::newRow("hyphen dropped, credit") << "X-ray" << true << false;
    QTest::newRow("hyphen dropped, no credit") << "X-ray" << false << false;
    QTest::newRow("phrase") << "ice cream" << false << false;
}

// Entries written before the record named its word: a bare credit file, or no
// file beside the picture at all.
void TestWordImageCache::olderEntryAnswersOnlyAWordItsKeyKeepsWhole()
{
    QFETCH(QString, asked);
    QFETCH(bool, withCredit);
    QFETCH(bool, answers);
    QDir().mkpath(folder());
    // The picture goes straight to the word's path, bypassing save, so it stands for an entry from
    // before the record named its word.
    QFile picture(WordImageCache::fileURL(asked));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(encodedPicture({8, 8}, "PNG"));
    picture.close();
    if (withCredit) {
        QFile file(WordImageCache::attributionFileURL(asked));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the credit's own JSON, with no word member, as older entries had.
        file.write(credit.toJson());
    }
    QCOMPARE(WordImageCache::holdsEntryFor(asked), answers);
    QCOMPARE(WordImageCache::load(asked).has_value(), answers);
    // A credit comes back only when the entry answers at all and a credit file was written.
    QCOMPARE(WordImageCache::loadAttribution(asked),
             answers && withCredit ? std::optional(credit) : std::nullopt);
}

void TestWordImageCache::unreadablePictureLoadsAsNone()
{
    // save stores bytes without checking that they decode; the refusal comes at load time.
    WordImageCache::save("<html>404 Not Found</html>", "broken", std::nullopt);
    QCOMPARE(WordImageCache::load("broken"), std::nullopt);
    const QByteArray jpeg = encodedPicture({64, 64}, "JPEG");
    // The first eighth of a JPEG starts validly and ends early; load must give nothing rather than
    // a partial picture.
    WordImageCache::save(jpeg.left(jpeg.size() / 8), "cut short", std::nullopt);
    QCOMPARE(WordImageCache::load("cut short"), std::nullopt);
}

// A file of a few kilobytes whose header promises 5600 x 5600 pixels: past the
// limit, so it is never decoded, whatever Qt's own allocation limit allows.
void TestWordImageCache::oversizedPictureLoadsAsNone()
{
    const QByteArray bytes = blankPng(QSize(5600, 5600));
    QVERIFY(!bytes.isEmpty());
    // Storing is not limited by size, so save succeeds and only load refuses.
    QVERIFY(WordImageCache::save(bytes, "vast", credit));
    QCOMPARE(WordImageCache::load("vast"), std::nullopt);
}

void TestWordImageCache::failedWritesKeepPictureAndCreditInStep_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::newRow("the picture cannot be written") << "picture";
    QTest::newRow("the credit cannot be written") << "credit";
}

// A folder where a file should go makes that write fail, whoever runs the
// test. The word is then left with neither half rather than a credit without
// its picture or a picture without its credit.
void TestWordImageCache::failedWritesKeepPictureAndCreditInStep()
{
    QFETCH(QString, blocked);
    const QString word = "halcyon";
    // mkpath puts a directory at the path of the picture or of the record, so opening that path
    // for writing fails without relying on file permissions.
    QVERIFY(QDir().mkpath(blocked == "picture" ? WordImageCache::fileURL(word)
                                               : WordImageCache::attributionFileURL(word)));
    // save must return false when either half cannot be written.
    QVERIFY2(!WordImageCache::save(encodedPicture({8, 8}, "PNG"), word, credit), "a failed write is reported");
    QCOMPARE(WordImageCache::load(word), std::nullopt);
    QCOMPARE(WordImageCache::loadAttribution(word), std::nullopt);
    // isFile rather than exists: the blocking directory stays, but neither half may be left as a
    // file.
    QVERIFY(!QFileInfo(WordImageCache::fileURL(word)).isFile());
    QVERIFY(!QFileInfo(WordImageCache::attributionFileURL(word)).isFile());
}

void TestWordImageCache::saveRecreatesAFolderRemovedFromOutside()
{
    WordImageCache::save(encodedPicture({8, 8}, "PNG"), "one", credit);
    // The folder vanishes between two saves, and the second save must make it again and write both
    // halves.
    QVERIFY(QDir(folder()).removeRecursively());
    WordImageCache::save(encodedPicture({8, 8}, "PNG"), "one", credit);
    QVERIFY(WordImageCache::load("one").has_value());
    QVERIFY(WordImageCache::loadAttribution("one").has_value());
}

void TestWordImageCache::linksInTheFolderAreNeverFollowed()
{
    // A picture and a credit elsewhere on the disk, linked into the folder
    // under a word's names: the cache must neither show nor write through them.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QByteArray png = encodedPicture({8, 8}, "PNG");
    const QString picture = outside.filePath("picture.png");
    const QString creditFile = outside.filePath("credit.json");
    {
        QFile f(picture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
    WordImageCache::save(png, "donor", credit);
    // The linked credit is a copy of a record that save itself wrote, so the file is well formed.
    QVERIFY(QFile::copy(WordImageCache::attributionFileURL("donor"), creditFile));
    QDir().mkpath(folder());
    // Both links carry exactly the names the cache uses for "linked".
    QVERIFY(QFile::link(picture, WordImageCache::fileURL("linked")));
    QVERIFY(QFile::link(creditFile, WordImageCache::attributionFileURL("linked")));

    // A picture reached through a link is refused even though its target decodes.
    QCOMPARE(WordImageCache::load("linked"), std::nullopt);
    QCOMPARE(WordImageCache::loadAttribution("linked").has_value(), false);

    // Saving over the links must replace them, not write through them: the outside picture keeps
    // its first bytes, and the outside credit still exists although a save with no credit rewrites
    // the record.
    WordImageCache::save(encodedPicture({4, 4}, "PNG"), "linked", std::nullopt);
    QFile f(picture);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), png);
    QVERIFY(QFile::exists(creditFile));
}

void TestWordImageCache::creditJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<QString>>("unsplashURL"); // none: unreadable
    const QString home = "https://unsplash.example/?utm_source=Quillomarch&utm_medium=referral";
    // Name and profile link are required and must be text, and an empty name counts. A missing or
    // null Unsplash link falls back to the home link, while text that is not JSON is refused.
    QTest::newRow("all three")
        << QByteArray(R"({"photographerName":"A","photographerProfileURL":"p","unsplashURL":"u"})")
        << std::optional<QString>("u");
    QTest::newRow("home link missing")
        << QByteArray(R"({"photographerProfileURL":"p","photographerName":"A"})")
        << std::optional<QString>(home);
    QTest::newRow("home link null")
        << QByteArray(R"({"photographerName":"A","photographerProfileURL":"p","unsplashURL":null})")
        << std::optional<QString>(home);
    QTest::newRow("empty name is a name")
        << QByteArray(R"({"photographerName":"","photographerProfileURL":"p"})")
        << std::optional<QString>(home);
    QTest::newRow("no name") << QByteArray(R"({"photographerProfileURL":"p","unsplashURL":"u"})")
                             << std::optional<QString>();
    QTest::newRow("no profile") << QByteArray(R"({"photographerName":"A","unsplashURL":"u"})")
                                << std::optional<QString>();
    QTest::newRow("name not text") << QByteArray(R"({"photographerName":1,"photographerProfileURL":"p"})")
                                   << std::optional<QString>();
    QTest::newRow("not JSON") << QByteArray("Photo by A") << std::optional<QString>();
}

void TestWordImageCache::creditJson()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<QString>, unsplashURL);
    // fromJson reports success through ok(); value() is read only after it succeeded.
    const Decoded<UnsplashAttribution> decoded = UnsplashAttribution::fromJson(json);
    QCOMPARE(decoded.ok(), unsplashURL.has_value());
    if (unsplashURL) {
        QCOMPARE(decoded.value().unsplashURL, *unsplashURL);
        QCOMPARE(decoded.value().photographerProfileURL, QString("p"));
    }
}

void TestWordImageCache::creditWritesItsMembersInOrder()
{
    // The record starts with the word as given, then the credit's three members in a fixed order,
    // as compact JSON.
    WordImageCache::save(encodedPicture({8, 8}, "PNG"), "Ice cream",
                         UnsplashAttribution{"Zoë \"Z\"", "p?a=1&b=2", "u"});
    // Quotes are escaped with a backslash, ë appears as its raw UTF-8 bytes and ? and & stay as
    // they are; the file takes the key "ice_cream".
    QCOMPARE(
        readAll(folder() + "/ice_cream_attribution.json"),
        QByteArray("{\"word\":\"Ice cream\",\"photographerName\":\"Zo\xC3\xAB \\\"Z\\\"\","
                   "\"photographerProfileURL\":\"p?a=1&b=2\",\"unsplashURL\":\"u\"}"));
}

void TestWordImageCache::clearAllRemovesEveryFileAndSignals()
{
    WordImageCache::save(encodedPicture({8, 8}, "PNG"), "one", credit);
    WordImageCache::save(encodedPicture({8, 8}, "PNG"), "two", std::nullopt);
    // Every punctuation-only word shares the hidden ".png".
    WordImageCache::save(encodedPicture({8, 8}, "PNG"), "...", credit);
    QVERIFY(QFile::exists(folder() + "/.png"));
    // save and load are static but clearAll is a member, so the signal comes from this instance.
    WordImageCache cache;
    QSignalSpy cleared(&cache, &WordImageCache::wordImageCacheDidClear);
    cache.clearAll();
    QCOMPARE(cleared.count(), 1);
    // Hidden and System make the ".png" file and any other dot file count; the folder itself may
    // remain.
    QVERIFY(QDir(folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // After clearing, a word saved before answers nothing.
    QCOMPARE(WordImageCache::load("one"), std::nullopt);
    QCOMPARE(WordImageCache::loadAttribution("one"), std::nullopt);
}

void TestWordImageCache::clearAllOnAnEmptyFolderStillSignals()
{
    WordImageCache cache;
    QSignalSpy cleared(&cache, &WordImageCache::wordImageCacheDidClear);
    cache.clearAll();
    // Clearing a folder that holds nothing still counts as a clear and signals once.
    QCOMPARE(cleared.count(), 1);
}

void TestWordImageCache::clearAllWithoutAListableFolderDoesNothing()
{
    // A plain file where the folder should be: it can be neither listed nor made.
    QFile blocker(folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    WordImageCache cache;
    QSignalSpy cleared(&cache, &WordImageCache::wordImageCacheDidClear);
    cache.clearAll();
    // With nothing to list, clearAll neither signals nor removes the file standing where the
    // folder should be.
    QCOMPARE(cleared.count(), 0);
    QVERIFY(QFile::exists(folder()));
    // The blocker is removed here so later tests find the path free.
    QVERIFY(QFile::remove(folder()));
}

QUILLOMARCH_TEST_MAIN(TestWordImageCache)
#include "TestWordImageCache.moc"
