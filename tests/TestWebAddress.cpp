#include "TestEnvironment.h"
#include "utilities/WebAddress.h"

#include <QtTest>

// Which addresses the app fetches, opens or lets a page load: an address read
// leniently (as a setting is) and the same text read strictly (as a reply's
// or the dictionary's is).
class TestWebAddress : public QObject
{
    Q_OBJECT

private slots:
    void webAddress_data();
    void webAddress();
};

void TestWebAddress::webAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lenient");
    QTest::addColumn<bool>("strict");

    // The web, in any spelling of its schemes and hosts.
    QTest::newRow("http with a host") << "http://example.com" << true << true;
    QTest::newRow("https with path, query and fragment") << "https://example.com/a/b?q=1#top" << true << true;
    QTest::newRow("upper-case scheme and host") << "HTTPS://EXAMPLE.COM/" << true << true;
    QTest::newRow("mixed-case scheme") << "Http://example.com/" << true << true;
    QTest::newRow("user and password") << "https://user:secret@example.com/" << true << true;
    QTest::newRow("port on an address") << "http://127.0.0.1:8080/translate_tts" << true << true;
    QTest::newRow("IPv6 host with a port") << "http://[::1]:8080/" << true << true;
    QTest::newRow("international host") << "https://bücher.example/" << true << true;
    QTest::newRow("international host in ASCII") << "https://xn--bcher-kva.example/" << true << true;

    // http or https without a host reaches no server.
    QTest::newRow("http with three slashes") << "http:///media/x.mp3" << false << false;
    QTest::newRow("http with a path only") << "http:x.mp3" << false << false;
    QTest::newRow("scheme alone") << "https:" << false << false;
    QTest::newRow("port without a host") << "http://:8080/" << false << false;

    // Other schemes: local files, the app's resources, scripts, inline data.
    QTest::newRow("ftp") << "ftp://example.com/file" << false << false;
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("file with a host") << "file://server/share" << false << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false << false;
    QTest::newRow("qrc") << "qrc:/explore/word-pool.json" << false << false;
    QTest::newRow("a scheme that starts like http") << "httpx://example.com/" << false << false;

    // No scheme.
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("relative path") << "/media/x.mp3" << false << false;
    QTest::newRow("scheme-relative") << "//example.com/x" << false << false;
    QTest::newRow("bare host") << "example.com" << false << false;

    // Malformed: only the lenient reading mends a path.
    QTest::newRow("space in the host") << "http://exa mple.com/" << false << false;
    QTest::newRow("space before the scheme") << " https://example.com" << false << false;
    QTest::newRow("port out of range") << "http://example.com:99999/" << false << false;
    QTest::newRow("space in the path") << "http://example.com/a b" << true << false;
    QTest::newRow("stray percent in the path") << "http://example.com/100%" << true << false;
}

void TestWebAddress::webAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, lenient);
    QFETCH(bool, strict);

    QCOMPARE(isWebAddress(QUrl(text)), lenient);
    const std::optional<QUrl> parsed = parseWebAddress(text);
    QCOMPARE(parsed.has_value(), strict);
    if (parsed) {
        QCOMPARE(*parsed, QUrl(text, QUrl::StrictMode));
    }
}

QUILLOMARCH_TEST_MAIN(TestWebAddress)
#include "TestWebAddress.moc"
