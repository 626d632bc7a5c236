#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "utilities/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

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
    for (int round = 0; round < rounds; ++round) {
        auto capture = std::make_unique<LogCapture>();
        auto removed = std::make_shared<std::atomic<bool>>(false);
        auto echoed = std::make_shared<std::atomic<bool>>(false);
        // A sink that logs again itself: removing it must not wait on a lock
        // its own call holds.
        const int echo = Log::addSink([removed, echoed, &calledAfterRemoval](const QString& line) {
            if (removed->load()) {
                calledAfterRemoval = true;
            }
            if (line.startsWith(QStringLiteral("TestHarness: a line"))) {
                Log::line(QStringLiteral("TestHarness: echo"));
                echoed->store(true);
            }
            QThread::yieldCurrentThread();
            if (removed->load()) {
                calledAfterRemoval = true;
            }
        });
        linesLeft = linesPerRound;
        while (!echoed->load()) {
            QThread::yieldCurrentThread();
        }
        Log::removeSink(echo);
        removed->store(true);
        capture.reset();
    }
    stop = true;
    QVERIFY(first->wait(60000));
    QVERIFY(second->wait(60000));
    QVERIFY(!calledAfterRemoval.load());
}

QUILLOMARCH_TEST_MAIN(TestHarness)
#include "TestHarness.moc"
