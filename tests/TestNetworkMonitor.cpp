/*
 * Checks NetworkMonitor against a FakeNetworkPath for the route and a LoopbackHttpServer that
 * answers the dictionary probe. The monitor takes ownership of the path it is given and starts it.
 * It combines the path's satisfied flag with the result of the last probe into
 * isEffectivelyOffline, and emits backOnline when either piece recovers. The probe rows map each
 * HTTP outcome to reachability and at most one log line. The error rows fix which domain and code
 * pairs count as lost connectivity.
 */
#include "TestHttp.h"
#include "FakeNetworkPath.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "services/network/NetworkMonitor.h"
#include "services/dictionary/DictionaryService.h"
#include "utilities/Settings.h"

#include <QtTest>

using Reply = LoopbackHttpServer::Reply;

// QtTest runs each private slot as a test, and runs probe and connectivityErrors once for every
// row that their _data partners add.
class TestNetworkMonitor : public QObject
{
    Q_OBJECT

private slots:
    void startsOnline();
    void followsThePath();
    void tellsWhenTheNetworkComesBack();
    void probe_data();
    void probe();
    void connectivityErrors_data();
    void connectivityErrors();
};

void TestNetworkMonitor::startsOnline()
{
    // The test keeps this raw pointer so it can drive and inspect the path after the unique_ptr
    // hands it over, and uses it only while the monitor is alive.
    auto* path = new FakeNetworkPath();
    NetworkMonitor monitor{std::unique_ptr<NetworkPath>(path), testHttp()};
    // Before the path reports anything and before any probe runs, all three flags start on the
    // online side.
    QVERIFY(monitor.isPathSatisfied());
    QVERIFY(monitor.isDictionaryReachable());
    QVERIFY(!monitor.isEffectivelyOffline());
    // A polling check, so a start that lands after construction returns is still seen.
    QTRY_VERIFY(path->started());
}

void TestNetworkMonitor::followsThePath()
{
    auto* path = new FakeNetworkPath();
    NetworkMonitor monitor{std::unique_ptr<NetworkPath>(path), testHttp()};
    QTRY_VERIFY(path->started());
    // The spy is created after the start has been seen, so the one signal it counts is the one
    // caused by the route going down.
    QSignalSpy changed(&monitor, &NetworkMonitor::isPathSatisfiedChanged);
    path->setSatisfied(false);
    QTRY_COMPARE(changed.size(), 1);
    QVERIFY(!monitor.isPathSatisfied());
    // A lost route alone makes the monitor offline, and the dictionary flag does not follow the
    // path.
    QVERIFY(monitor.isEffectivelyOffline());
    QVERIFY(monitor.isDictionaryReachable());
    path->setSatisfied(true);
    QTRY_VERIFY(monitor.isPathSatisfied());
    QVERIFY(!monitor.isEffectivelyOffline());
}

// What failed while offline (pictures) is asked again once either piece is
// back: the route, or the dictionary service after a failed probe.
void TestNetworkMonitor::tellsWhenTheNetworkComesBack()
{
    LoopbackHttpServer server;
    server.route("/api/v2/entries/en/test", Reply::json("{}", 500));
    // The probe's base address comes from shared settings, so pointing it here makes the probe hit
    // the route that answers 500.
    Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL, server.baseUrl().toString());
    auto* path = new FakeNetworkPath();
    NetworkMonitor monitor{std::unique_ptr<NetworkPath>(path), testHttp()};
    QSignalSpy pathChanged(&monitor, &NetworkMonitor::isPathSatisfiedChanged);
    QSignalSpy back(&monitor, &NetworkStatus::backOnline);
    // The start reports the route up, as it was all along.
    QTRY_COMPARE(pathChanged.size(), 1);
    QCOMPARE(back.size(), 0);

    path->setSatisfied(false);
    QTRY_COMPARE(pathChanged.size(), 2);
    QCOMPARE(back.size(), 0);
    // Going from unsatisfied to satisfied is the change that emits backOnline.
    path->setSatisfied(true);
    QTRY_COMPARE(back.size(), 1);
    // A repeat satisfied report still emits isPathSatisfiedChanged (the count goes from 3 to 4)
    // but not backOnline, because nothing came back.
    path->setSatisfied(true);
    QTRY_COMPARE(pathChanged.size(), 4);
    QCOMPARE(back.size(), 1);

    std::optional<bool> answer;
    // The 500 reply makes the probe fail, which marks the dictionary unreachable without emitting
    // backOnline.
    monitor.checkDictionaryReachability([&](bool ok) { answer = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
    QVERIFY(!*answer);
    QCOMPARE(back.size(), 1);
    // Once the route answers 200, the next probe succeeds, and the change from unreachable to
    // reachable is the second backOnline.
    server.route("/api/v2/entries/en/test", Reply::json("[]"));
    answer.reset();
    monitor.checkDictionaryReachability([&](bool ok) { answer = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
    QVERIFY(*answer);
    QCOMPARE(back.size(), 2);
}

// An empty line means nothing may be logged under the monitor's prefix. Otherwise it is the start
// of the single expected line, so the refused row gives only the fixed text that comes before the
// system's error text.
void TestNetworkMonitor::probe_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("line"); // empty: none

    // Any of these success statuses counts as reachable, and the 200 row shows that what its body
    // says does not matter.
    QTest::newRow("204") << Reply::text("", 204) << false << true << QString();
    QTest::newRow("200 whatever the body says") << Reply::json("{\"title\":\"No Definitions Found\"}") << false
                                                << true << QString();
    QTest::newRow("404") << Reply::json("{}", 404) << false << false
                         << "NetworkMonitor: Dictionary API probe returned non-OK status";
    QTest::newRow("500") << Reply::json("{}", 500) << false << false
                         << "NetworkMonitor: Dictionary API probe returned non-OK status";
    QTest::newRow("refused") << Reply() << true << false << "NetworkMonitor: Dictionary API probe failed - ";
    // At 2600 ms this reply comes after the probe's own limit, so the row ends in a timeout
    // instead of the 200 it would carry.
    Reply slow = Reply::json("[]");
    slow.delayMs = 2600;
    QTest::newRow("timed out after 2 s") << slow << false << false
                                         << "NetworkMonitor: Dictionary API probe failed - The request timed out.";
}

void TestNetworkMonitor::probe()
{
    QFETCH(Reply, reply);
    QFETCH(bool, closedPort);
    QFETCH(bool, reachable);
    QFETCH(QString, line);

    LoopbackHttpServer server;
    server.route("/api/v2/entries/en/test", reply);
    Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL,
                                closedPort
                                    ? QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort())
                                    : server.baseUrl().toString());
    NetworkMonitor monitor{std::make_unique<FakeNetworkPath>(), testHttp()};
    LogCapture log;
    std::optional<bool> answer;
    // This starts at the wrong value, so the comparison can only pass if the completion stored the
    // flag.
    bool flagAtCompletion = !reachable;
    bool onMainThread = false;
    monitor.checkDictionaryReachability([&](bool ok) {
        answer = ok;
        flagAtCompletion = monitor.isDictionaryReachable();
        // Records whether the completion ran on the application's main thread.
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
    QCOMPARE(*answer, reachable);
    QCOMPARE(flagAtCompletion, reachable); // the flag is set before the completion runs
    QVERIFY(onMainThread);
    // The fake path is satisfied from the start, so here the offline flag depends only on the
    // probe.
    QCOMPARE(monitor.isEffectivelyOffline(), !reachable);
    const QStringList lines = log.linesStartingWith("NetworkMonitor: ");
    if (line.isEmpty()) {
        QVERIFY(lines.isEmpty());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(line), qPrintable(lines.first()));
    }
    // With the closed port nothing reaches the server, so the request checks apply only to the
    // other rows; each probe is one request for the entry 'test'.
    if (!closedPort) {
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/api/v2/entries/en/test"));
    }
}

// Only transport-domain codes for failing to reach or keep a connection count. A cancel, a
// protocol fault or a 404 in that domain does not. Neither does the same timeout code in the
// dictionary domain, so both the domain and the code decide the result.
void TestNetworkMonitor::connectivityErrors_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("connectivity");

    const QString transport = NetworkMonitor::transportErrorDomain();
    QTest::newRow("timed out") << transport << int(QNetworkReply::TimeoutError) << true;
    QTest::newRow("refused") << transport << int(QNetworkReply::ConnectionRefusedError) << true;
    QTest::newRow("host not found") << transport << int(QNetworkReply::HostNotFoundError) << true;
    QTest::newRow("connection lost") << transport << int(QNetworkReply::RemoteHostClosedError) << true;
    QTest::newRow("TLS failed") << transport << int(QNetworkReply::SslHandshakeFailedError) << true;
    QTest::newRow("no network") << transport << int(QNetworkReply::NetworkSessionFailedError) << true;
    QTest::newRow("cancelled") << transport << int(QNetworkReply::OperationCanceledError) << false;
    QTest::newRow("bad server response") << transport << int(QNetworkReply::ProtocolFailure) << false;
    QTest::newRow("HTTP 404") << transport << int(QNetworkReply::ContentNotFoundError) << false;
    QTest::newRow("dictionary error") << DictionaryService::errorDomain() << int(QNetworkReply::TimeoutError)
                                      << false;
    QTest::newRow("decoding error") << DictionaryService::decodingErrorDomain() << 0 << false;
}

void TestNetworkMonitor::connectivityErrors()
{
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(bool, connectivity);
    // Both overloads must agree: the one taking a domain and code pair, and the one taking a
    // Decoded error built from the same pair.
    QCOMPARE(NetworkMonitor::isNetworkError(domain, code), connectivity);
    QCOMPARE(NetworkMonitor::isNetworkError(Decoded<int>::failure("x", domain, code).error()), connectivity);
}

QUILLOMARCH_TEST_MAIN(TestNetworkMonitor)
#include "TestNetworkMonitor.moc"
