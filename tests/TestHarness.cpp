#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "utilities/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

namespace {
// Long past anything these checks take, even on a busy machine: only a hang
// gets there.
constexpr int hangMs = 60000;

// What a child started with this option does: remove a sink from inside a
// sink's call, then end. Run apart, so a removal that waits for a call on its
// own stack fails the test instead of hanging the suite.
constexpr const char* removeSinkOption = "--remove-sink-inside-a-sink";

// One way of removing a sink from inside a sink's call, on one thread: 0 when
// the removal returned and the sink was not called again, 1 otherwise.
int removeSinkInsideASink(const QByteArray& how)
{
    int removed = 0;
    int calledAfterRemoval = 0;
    int id = 0;
    int remover = 0;
    if (how == "itself") {
        id = Log::addSink([&](const QString&) {
            if (removed > 0) {
                ++calledAfterRemoval;
                return;
            }
            Log::removeSink(id);
            ++removed;
        });
        Log::line(QStringLiteral("TestHarness: to the sink that removes itself"));
    } else if (how == "by another sink whose line it logged") {
        // The remover comes first: it is handed the inner line while the
        // other sink's call, which logged it, is still under way.
        remover = Log::addSink([&](const QString& line) {
            if (line == QLatin1String("TestHarness: inner") && removed == 0) {
                Log::removeSink(id);
                ++removed;
            }
        });
        id = Log::addSink([&](const QString& line) {
            if (removed > 0) {
                ++calledAfterRemoval;
                return;
            }
            if (line == QLatin1String("TestHarness: outer")) {
                Log::line(QStringLiteral("TestHarness: inner"));
            }
        });
        Log::line(QStringLiteral("TestHarness: outer"));
    } else {
        return 1;
    }
    Log::line(QStringLiteral("TestHarness: after the removal"));
    if (remover != 0) {
        Log::removeSink(remover);
    }
    return removed == 1 && calledAfterRemoval == 0 ? 0 : 1;
}
} // namespace

// The loopback server is what every service test talks to, and the log
// capture what many of them read; these checks keep both honest.
class TestHarness : public QObject
{
    Q_OBJECT

private slots:
    void scriptedReplies_data();
    void scriptedReplies();
    void recordsRequests();
    void closedPortRefuses();
    void sinkRemovedWhileAnotherThreadLogs();
    void sinkRemovedInsideASinkCall_data();
    void sinkRemovedInsideASinkCall();

private:
    QNetworkReply* get(const QUrl& url);
    QNetworkAccessManager m_network;
};

QNetworkReply* TestHarness::get(const QUrl& url)
{
    QNetworkReply* reply = m_network.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(10000);
    return reply;
}

void TestHarness::scriptedReplies_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("networkError");

    QTest::newRow("exact route") << QByteArray("/api/v2/entries/en/test") << 200 << QByteArray("[1]")
                                 << int(QNetworkReply::NoError);
    QTest::newRow("prefix route") << QByteArray("/wiki/anything") << 200 << QByteArray("page")
                                  << int(QNetworkReply::NoError);
    QTest::newRow("server error") << QByteArray("/boom") << 500 << QByteArray("{\"error\":\"x\"}")
                                  << int(QNetworkReply::InternalServerError);
    QTest::newRow("fallback 404") << QByteArray("/nowhere") << 404 << QByteArray("not found")
                                  << int(QNetworkReply::ContentNotFoundError);
    QTest::newRow("dropped") << QByteArray("/drop") << 0 << QByteArray()
                             << int(QNetworkReply::RemoteHostClosedError);
}

void TestHarness::scriptedReplies()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, networkError);

    LoopbackHttpServer server;
    server.route("/api/v2/entries/en/test", LoopbackHttpServer::Reply::json("[1]"));
    server.route("/wiki/*", LoopbackHttpServer::Reply::text("page"));
    server.route("/boom", LoopbackHttpServer::Reply::json("{\"error\":\"x\"}", 500));
    server.route("/drop", LoopbackHttpServer::Reply::dropped());

    std::unique_ptr<QNetworkReply> reply(get(server.baseUrl().toString() + QString::fromLatin1(path)));
    QCOMPARE(int(reply->error()), networkError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(reply->readAll(), body);
}

void TestHarness::recordsRequests()
{
    LoopbackHttpServer server;
    auto delayed = LoopbackHttpServer::Reply::text("late");
    delayed.delayMs = 150;
    server.route("/translate_tts", delayed);

    QNetworkRequest request(QUrl(server.baseUrl().toString() + "/translate_tts?ie=UTF-8&q=R%26B"));
    request.setRawHeader("x-goog-api-key", "k");
    std::unique_ptr<QNetworkReply> reply(m_network.post(request, QByteArray("{\"a\":1}")));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->readAll(), QByteArray("late"));

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QCOMPARE(requests[0].target, QByteArray("/translate_tts?ie=UTF-8&q=R%26B"));
    QCOMPARE(requests[0].query(), QByteArray("ie=UTF-8&q=R%26B"));
    QCOMPARE(requests[0].header("X-Goog-Api-Key"), QByteArray("k"));
    QCOMPARE(requests[0].body, QByteArray("{\"a\":1}"));
}

void TestHarness::closedPortRefuses()
{
    const quint16 port = LoopbackHttpServer::closedPort();
    std::unique_ptr<QNetworkReply> reply(get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
    QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
}

// A capture ends (its sink removed) while other threads log, one of them
// from inside a sink: once removeSink has returned, no call of that sink is
// under way and none starts, so the capture's memory can go. Many rounds, as
// the moment a call is under way comes only now and then.
void TestHarness::sinkRemovedWhileAnotherThreadLogs()
{
    constexpr int rounds = 200;
    // Lines the other threads may still log in this round: enough to be
    // logging while the sink goes, few enough to keep the output small.
    constexpr int linesPerRound = 50;
    std::atomic<bool> stop{false};
    std::atomic<int> linesLeft{0};
    std::atomic<bool> calledAfterRemoval{false};
    auto logger = [&stop, &linesLeft] {
        while (!stop.load()) {
            if (linesLeft.load() > 0 && linesLeft.fetch_sub(1) > 0) {
                Log::line(QStringLiteral("TestHarness: a line from another thread"));
            } else {
                QThread::yieldCurrentThread();
            }
        }
    };
    std::unique_ptr<QThread> first(QThread::create(logger));
    std::unique_ptr<QThread> second(QThread::create(logger));
    first->start();
    second->start();
    // Whatever ends the test, the loggers end first: they use its locals.
    auto stopLoggers = qScopeGuard([&] {
        stop = true;
        first->wait();
        second->wait();
    });
    for (int round = 0; round < rounds; ++round) {
        auto capture = std::make_unique<LogCapture>();
        auto removed = std::make_shared<std::atomic<bool>>(false);
        auto echoed = std::make_shared<QSemaphore>();
        // A sink that logs again itself: removing it must not wait on a lock
        // its own call holds.
        const int echo = Log::addSink([removed, echoed, &calledAfterRemoval](const QString& line) {
            if (removed->load()) {
                calledAfterRemoval = true;
            }
            if (line.startsWith(QStringLiteral("TestHarness: a line"))) {
                Log::line(QStringLiteral("TestHarness: echo"));
                echoed->release();
            }
            QThread::yieldCurrentThread();
            if (removed->load()) {
                calledAfterRemoval = true;
            }
        });
        linesLeft = linesPerRound;
        const bool echoedInTime = echoed->tryAcquire(1, hangMs);
        Log::removeSink(echo);
        removed->store(true);
        capture.reset();
        QVERIFY2(echoedInTime, "no line reached the sink from the other threads");
    }
    stopLoggers.dismiss();
    stop = true;
    first->wait();
    second->wait();
    QVERIFY(!calledAfterRemoval.load());
}

void TestHarness::sinkRemovedInsideASinkCall_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::newRow("a sink removes itself") << QByteArray("itself");
    QTest::newRow("a sink removes the one whose call logged its line")
        << QByteArray("by another sink whose line it logged");
}

// The call on the remover's own stack can only end once the removal returns:
// waiting for it hung the thread for good.
void TestHarness::sinkRemovedInsideASinkCall()
{
    QFETCH(QByteArray, how);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(removeSinkOption), QString::fromLatin1(how)});
    QVERIFY(child.waitForStarted());
    const bool ended = child.waitForFinished(hangMs);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    QVERIFY2(ended, "the removal never returned");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], removeSinkOption) == 0) {
        return removeSinkInsideASink(QByteArray(argv[2]));
    }
    TestEnvironment::setUp();
    QCoreApplication app(argc, argv);
    TestHarness tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "TestHarness.moc"
