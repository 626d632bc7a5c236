#include "DictionaryServiceRig.h"
#include "FakeAudioPlayer.h"
#include "FakeNetworkStatus.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestHttp.h"

#include "app/PlatformServices.h"
#include "services/network/HttpGet.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "services/speech/PronunciationPlayer.h"
#include "utilities/Settings.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <zlib.h>

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

using Reply = LoopbackHttpServer::Reply;

// Every call of zlib's inflate() in this process passes through here, Qt's
// own included (it finds this definition first), so a test can see how much
// was decompressed on the main thread, where the window lives.
namespace {
std::atomic<qint64> mainThreadInflatedBytes{0};
} // namespace

extern "C" int inflate(z_streamp stream, int flush)
{
    using Inflate = int (*)(z_streamp, int);
    static const auto real = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "inflate"));
    const uLong before = stream->total_out;
    const int status = real(stream, flush);
    if (::gettid() == ::getpid()) {
        mainThreadInflatedBytes += qint64(stream->total_out - before);
    }
    return status;
}

namespace {
// `plain` as a server that compresses it anyway sends it: gzip or zlib.
QByteArray compressed(const QByteArray& plain, bool gzip)
{
    z_stream stream{};
    const int windowBits = gzip ? 15 + 16 : 15;
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

Reply encoded(const QByteArray& body, const QByteArray& encoding)
{
    Reply reply = Reply::json(body);
    reply.headers.append({QByteArray("Content-Encoding"), encoding});
    return reply;
}

// A loopback port that answers whatever comes with plain text and closes: a
// TLS handshake there fails at once. (The HTTP server would wait for the end
// of a request's header, which a handshake never sends.)
class PlainTextPort
{
public:
    PlainTextPort()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};
} // namespace

// Replies as a hostile or careless server sends them: compressed when asked
// not to be, a gigabyte out of a megabyte, a redirect to a port that does not
// speak TLS. None may hold the window up or pass for being offline.
class TestHostileReplies : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gzipBombLeavesTheMainThreadFree_data();
    void gzipBombLeavesTheMainThreadFree();
    void compressedRepliesAreRead_data();
    void compressedRepliesAreRead();
    void refusedTlsAfterARedirectIsNotOffline_data();
    void refusedTlsAfterARedirectIsNotOffline();

private:
    // The road's failure text: a dictionary fetch's error, or the line a
    // word that could not be heard logs.
    QString failureOnRoad(const QString& road, const Reply& reply, bool& bannerShown);

    std::optional<DictionaryServiceRig> m_rig;
    FakeNetworkStatus m_network;
    std::unique_ptr<OfflineBannerCoordinator> m_banner;
    std::shared_ptr<PronunciationPlayer::Link> m_link;
};

void TestHostileReplies::init()
{
    m_rig.emplace();
    // Only the size limit or the failure under test may end a request, however busy the machine.
    m_rig->setRequestTimeoutMs(60000);
    m_rig->start();
    PronunciationPlayer::setDownloadTimeoutMs(60000);
    Settings::shared().setValue(SettingsKeys::ttsBaseURL, m_rig->server.baseUrl().toString());
    m_banner = std::make_unique<OfflineBannerCoordinator>();
    m_link = std::make_shared<PronunciationPlayer::Link>(
        PronunciationPlayer::Parts{&PlatformServices::audioPlayer, &m_network, m_banner.get(), &testHttp()});
}

void TestHostileReplies::cleanup()
{
    m_link->close();
    m_link.reset();
    m_banner.reset();
    PronunciationPlayer::setDownloadTimeoutMs(PronunciationPlayer::requestTimeoutMs);
    m_rig.reset();
}

QString TestHostileReplies::failureOnRoad(const QString& road, const Reply& reply, bool& bannerShown)
{
    QString failure;
    if (road == "dictionary") {
        m_rig->server.route("/api/v2/entries/en/lamp", reply);
        std::optional<Decoded<DictionaryResult>> outcome;
        m_rig->service().fetchFreeDictionaryAPI("lamp", [&outcome](Decoded<DictionaryResult> r) { outcome = r; });
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 60000)) {
            return "no completion";
        }
        failure = outcome->ok() ? QString("found") : outcome->error().message;
        QCoreApplication::processEvents();
        bannerShown = m_rig->offlineBanner.isShowing();
    } else {
        m_rig->server.route("/translate_tts", reply);
        FakeAudioPlayer fake;
        LogCapture log;
        PronunciationPlayer player(m_link);
        player.pronounce("lamp", std::nullopt);
        if (!QTest::qWaitFor([&player] { return !player.isPlaying(); }, 60000)) {
            return "still playing";
        }
        const QStringList errors = log.linesStartingWith("PronunciationPlayer: Download error: ");
        failure = errors.isEmpty() ? QString("no download error") : errors.first().section(": ", 2);
        QCoreApplication::processEvents();
        bannerShown = m_banner->isShowing();
    }
    return failure;
}

void TestHostileReplies::gzipBombLeavesTheMainThreadFree_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("dictionary") << "dictionary" << HttpGet::defaultMaxBodyBytes;
    QTest::newRow("pronunciation") << "pronunciation" << PronunciationPlayer::maxDownloadBytes;
}

// A megabyte on the wire that makes a gigabyte: the main thread decompresses
// no more of it than the road's size limit lets through (a plain reply at
// that limit costs as much), where decompressing it all would hold the
// window up for seconds.
void TestHostileReplies::gzipBombLeavesTheMainThreadFree()
{
    QFETCH(QString, road);
    QFETCH(qint64, limit);
    mainThreadInflatedBytes = 0;
    bool banner = false;
    QCOMPARE(failureOnRoad(road, Reply::gzipBomb(qint64(1) << 30), banner), HttpGet::tooLargeErrorText());
    QVERIFY2(mainThreadInflatedBytes <= limit + 1,
             qPrintable(QStringLiteral("%1 bytes decompressed on the main thread").arg(mainThreadInflatedBytes)));
    QVERIFY(!banner);
    // Asked plain, so a server that honours it never makes anyone decompress.
    const QList<LoopbackHttpServer::Request> requests = m_rig->server.requests();
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.last().header("Accept-Encoding"), QByteArray("identity"));
}

void TestHostileReplies::compressedRepliesAreRead_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("outcome"); // the word found, or the failure's text

    const QByteArray answer = DictionaryServiceRig::freeDictionaryReply("lamp");
    QTest::newRow("gzip") << encoded(compressed(answer, true), "gzip") << "lamp";
    QTest::newRow("deflate") << encoded(compressed(answer, false), "deflate") << "lamp";
    QTest::newRow("encoding named in capitals") << encoded(compressed(answer, true), " GZIP") << "lamp";
    QTest::newRow("damaged") << encoded("not compressed at all", "gzip") << HttpGet::damagedErrorText();
    QByteArray cut = compressed(answer, true);
    cut.chop(cut.size() / 2);
    QTest::newRow("cut short") << encoded(cut, "gzip") << HttpGet::damagedErrorText();
}

// A server that compresses its answer although asked not to is still read,
// and one whose compressed data is broken is told as such.
void TestHostileReplies::compressedRepliesAreRead()
{
    QFETCH(Reply, reply);
    QFETCH(QString, outcome);
    m_rig->server.route("/api/v2/entries/en/lamp", reply);
    std::optional<Decoded<DictionaryResult>> answer;
    m_rig->service().fetchFreeDictionaryAPI("lamp", [&answer](Decoded<DictionaryResult> r) { answer = r; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 60000);
    QCOMPARE(answer->ok() ? answer->value().word : answer->error().message, outcome);
    QCoreApplication::processEvents();
    QVERIFY(!m_rig->offlineBanner.isShowing());
}

void TestHostileReplies::refusedTlsAfterARedirectIsNotOffline_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("dictionary") << "dictionary";
    QTest::newRow("pronunciation") << "pronunciation";
}

// The server answers with a redirect to https on a port that speaks no TLS:
// the handshake fails, but the network carried the redirect, so the request
// fails without any word of being offline.
void TestHostileReplies::refusedTlsAfterARedirectIsNotOffline()
{
    QFETCH(QString, road);
    PlainTextPort plain;
    Reply redirect = Reply::text("", 301);
    redirect.headers.append({QByteArray("Location"), QStringLiteral("https://127.0.0.1:%1/lamp").arg(plain.port()).toUtf8()});
    bool banner = true;
    const QString failure = failureOnRoad(road, redirect, banner);
    QVERIFY2(failure != "found" && !failure.startsWith("no "), qPrintable(failure));
    QVERIFY2(!banner, qPrintable(failure));
}

QUILLOMARCH_TEST_MAIN(TestHostileReplies)
#include "TestHostileReplies.moc"
