#include "services/speech/PronunciationPlayer.h"

#include "platform/AudioPlayer.h"
#include "services/network/NetworkMonitor.h"
#include "services/network/HttpGet.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "utilities/Settings.h"
#include "utilities/WebAddress.h"
#include "utilities/AppPaths.h"
#include "utilities/CacheFolder.h"
#include "utilities/Log.h"
#include "utilities/WordFileKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QTemporaryFile>
#include <QThreadPool>

#include <atomic>
#include <unistd.h>

namespace {
const QString playingFilePattern = QStringLiteral("quillomarch_pronunciation_XXXXXX.mp3");

// Set on the main thread, read on the playing threads.
std::atomic<int> downloadTimeout{PronunciationPlayer::requestTimeoutMs};

QString hostOf(const QUrl& url, const QString& fallback)
{
    const QString host = url.host();
    return host.isEmpty() ? fallback : host;
}

std::vector<QUrl> sourcesFor(const QString& word, const std::optional<QUrl>& audioURL)
{
    std::vector<QUrl> sources;
    // Only web addresses: the HTTP client would also read local and resource files.
    if (audioURL && isWebAddress(*audioURL))
        sources.push_back(*audioURL);
    const QUrl tts = PronunciationPlayer::textToSpeechURL(word);
    if (isWebAddress(tts))
        sources.push_back(tts);
    return sources;
}

bool playFile(AudioPlayer& player, const QString& path)
{
    const AudioPlayer::Outcome outcome = player.play(path);
    if (!outcome.started) {
        Log::line(QStringLiteral("PronunciationPlayer: %1 failed: %2").arg(player.name(), outcome.error));
        return false;
    }
    return outcome.success;
}

// Blocks the calling (background) thread until the network client, on the
// main thread, has answered.
std::optional<QByteArray> download(const PronunciationPlayer::Link& link, const QUrl& url)
{
    HttpGet::Options limits;
    limits.timeoutMs = PronunciationPlayer::downloadTimeoutMs();
    limits.maxBodyBytes = PronunciationPlayer::maxDownloadBytes;
    const std::optional<HttpResponse> answer = link.get(url, limits);
    if (!answer)
        return std::nullopt;
    const HttpResponse& response = *answer;

    bool offline = false;
    std::optional<QByteArray> data;
    if (response.isTransportError()) {
        Log::line(QStringLiteral("PronunciationPlayer: Download error: %1").arg(response.transportErrorText));
        offline = link.isNetworkError(response);
    } else if (response.isHttp() && *response.status != 200) {
        const int code = *response.status;
        Log::line(QStringLiteral("PronunciationPlayer: HTTP %1").arg(code));
        offline = code == 403 || code == 502 || code == 503;
    } else {
        data = response.body;
    }
    if (offline)
        link.showOfflineBanner();
    return data;
}

bool downloadAndPlay(const PronunciationPlayer::Link& link, AudioPlayer& player, const QUrl& url,
                     const std::optional<QString>& cacheAs)
{
    const std::optional<QByteArray> data = download(link, url);
    if (!data || data->isEmpty()) {
        Log::line(QStringLiteral("PronunciationPlayer: No audio data from %1").arg(hostOf(url, QStringLiteral("unknown"))));
        return false;
    }
    // A captive portal's page or an error text comes back with status 200 too,
    // and the audio player "plays" it without complaint: only MP3 bytes count.
    if (!PronunciationPlayer::looksLikeMp3(*data)) {
        Log::line(QStringLiteral("PronunciationPlayer: Not audio from %1").arg(hostOf(url, QStringLiteral("unknown"))));
        return false;
    }
    if (cacheAs) {
        const QString path = PronunciationPlayer::cacheFilePath(*cacheAs);
        if (CacheFolder::writeFile(path, *data))
            Log::line(QStringLiteral("PronunciationPlayer: 💾 Cached audio for '%1'").arg(*cacheAs));
        else
            Log::line(QStringLiteral("PronunciationPlayer: ❌ Failed to cache audio for '%1' at %2")
                          .arg(*cacheAs, path));
    }

    // Each download plays from a file of its own, so two players never share one.
    QTemporaryFile temp(QDir(PronunciationPlayer::playingDirectory()).filePath(playingFilePattern));
    temp.setAutoRemove(true);
    if (!temp.open() || temp.write(*data) != data->size() || !temp.flush()) {
        Log::line(QStringLiteral("PronunciationPlayer: Failed to write temp file: %1").arg(temp.errorString()));
        temp.remove();
        return false;
    }
    temp.close();
    const bool played = playFile(player, temp.fileName());
    if (played)
        Log::line(QStringLiteral("PronunciationPlayer: ✅ Played audio from %1").arg(hostOf(url, QStringLiteral("unknown"))));
    else
        Log::line(QStringLiteral("PronunciationPlayer: %1 exited with non-zero status").arg(player.name()));
    temp.remove();
    return played;
}

bool playFromCache(AudioPlayer& player, const QString& word, bool logHit)
{
    const QString path = PronunciationPlayer::cacheFilePath(word);
    // Only a plain file that holds audio: a link is not ours to play, and a
    // page cached by an older version would keep the word silent for good.
    const std::optional<QByteArray> head = CacheFolder::readHead(path, 4);
    if (!head || !PronunciationPlayer::looksLikeMp3(*head))
        return false;
    if (logHit)
        Log::line(QStringLiteral("PronunciationPlayer: ✅ Playing from cache for '%1'").arg(word));
    return playFile(player, path);
}

} // namespace

void PronunciationPlayer::setDownloadTimeoutMs(int ms)
{
    downloadTimeout = ms;
}

int PronunciationPlayer::downloadTimeoutMs()
{
    return downloadTimeout;
}

PronunciationPlayer::Link::Link(Parts parts) : m_parts(std::move(parts)) {}

std::optional<HttpResponse> PronunciationPlayer::Link::get(const QUrl& url, const HttpGet::Options& options) const
{
    auto answer = std::make_shared<std::optional<HttpResponse>>();
    QMutexLocker lock(&m_mutex);
    if (!m_open || !m_parts.http)
        return std::nullopt;
    // The completion holds the link: the thread may have stopped waiting and
    // let go of it by the time the answer comes.
    m_parts.http->send(url, options, [link = shared_from_this(), answer](const HttpResponse& response) {
        QMutexLocker completionLock(&link->m_mutex);
        *answer = response;
        link->m_changed.wakeAll();
    });
    while (m_open && !answer->has_value())
        m_changed.wait(&m_mutex);
    return *answer;
}

std::unique_ptr<AudioPlayer> PronunciationPlayer::Link::makeAudioPlayer() const
{
    return m_parts.makeAudioPlayer();
}

bool PronunciationPlayer::Link::isOffline() const
{
    QMutexLocker lock(&m_mutex);
    return m_open && m_parts.network && m_parts.network->isEffectivelyOffline();
}

bool PronunciationPlayer::Link::isNetworkError(const HttpResponse& response) const
{
    QMutexLocker lock(&m_mutex);
    return m_open && m_parts.network && NetworkMonitor::isNetworkError(response);
}

void PronunciationPlayer::Link::showOfflineBanner() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_open || !m_parts.banner)
        return;
    // Queued to the banner's own thread; dropped should the banner go first.
    OfflineBannerCoordinator* banner = m_parts.banner;
    QMetaObject::invokeMethod(
        banner, [banner] { banner->show(QString::fromUtf8(PronunciationPlayer::offlineMessage)); },
        Qt::QueuedConnection);
}

void PronunciationPlayer::Link::close()
{
    QMutexLocker lock(&m_mutex);
    m_open = false;
    m_changed.wakeAll();
}

PronunciationPlayer::PronunciationPlayer(std::shared_ptr<Link> link, QObject* parent)
    : QObject(parent), m_link(std::move(link)), m_alive(std::make_shared<std::atomic<bool>>(true))
{
}

PronunciationPlayer::~PronunciationPlayer()
{
    m_alive->store(false);
}

QString PronunciationPlayer::cacheDirectory()
{
    static const QString dir = QDir(AppPaths::cachesDir()).filePath(QStringLiteral("audio"));
    // Made on every use, not only the first: a cleared cache folder comes back.
    AppPaths::ensureDir(dir);
    return dir;
}

QString PronunciationPlayer::playingDirectory()
{
    static const QString dir = QDir(AppPaths::cachesDir()).filePath(QStringLiteral("audio-playing"));
    AppPaths::ensureDir(dir);
    return dir;
}

void PronunciationPlayer::removeLeftoverFiles()
{
    int removed = 0;
    QDir playing(playingDirectory());
    for (const QString& name : playing.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        removed += QFile::remove(playing.filePath(name)) ? 1 : 0;
    }
    // Another user's files there are not ours to judge, even where we could remove them.
    QDir temp(QDir::tempPath());
    const QString oldPattern =
        QString(playingFilePattern).replace(QStringLiteral("XXXXXX"), QStringLiteral("*"));
    for (const QFileInfo& file :
         temp.entryInfoList({oldPattern}, QDir::Files | QDir::System | QDir::Hidden)) {
        if (file.ownerId() == ::getuid() && QFile::remove(file.filePath())) {
            ++removed;
        }
    }
    if (removed > 0) {
        Log::line(QStringLiteral("PronunciationPlayer: Removed %1 audio files left by an earlier run")
                      .arg(removed));
    }
}

bool PronunciationPlayer::looksLikeMp3(const QByteArray& data)
{
    if (data.startsWith("ID3"))
        return true;
    if (data.size() < 3)
        return false;
    const auto b1 = static_cast<unsigned char>(data.at(1));
    const auto b2 = static_cast<unsigned char>(data.at(2));
    // An MPEG audio frame header: 11 sync bits, then a version, layer, bit
    // rate and sample rate that are not the reserved or invalid values.
    const bool sync = static_cast<unsigned char>(data.at(0)) == 0xFF && (b1 & 0xE0) == 0xE0;
    const bool version = ((b1 >> 3) & 0x3) != 0x1;
    const bool layer = ((b1 >> 1) & 0x3) != 0x0;
    const bool bitrate = (b2 >> 4) != 0xF;
    const bool sampleRate = ((b2 >> 2) & 0x3) != 0x3;
    return sync && version && layer && bitrate && sampleRate;
}

QString PronunciationPlayer::cacheFileName(const QString& word)
{
    return wordFileKey(word, WordFileLayout::asciiEscapedShort, u".mp3") + QStringLiteral(".mp3");
}

QString PronunciationPlayer::cacheFilePath(const QString& word)
{
    return QDir(cacheDirectory()).filePath(cacheFileName(word));
}

QUrl PronunciationPlayer::textToSpeechURL(const QString& word)
{
    const QUrl base = Settings::shared().baseUrl(SettingsKeys::ttsBaseURL);
    const QByteArray address = base.toEncoded() + "/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q="
                               + QUrl::toPercentEncoding(word);
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

void PronunciationPlayer::setPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit isPlayingChanged(playing);
}

void PronunciationPlayer::pronounce(const QString& word, const std::optional<QUrl>& audioURL)
{
    if (m_isPlaying) {
        Log::line(QStringLiteral("PronunciationPlayer: Already playing, ignoring"));
        return;
    }
    setPlaying(true);
    const std::vector<QUrl> sources = sourcesFor(word, audioURL);
    std::shared_ptr<AudioPlayer> player = m_link->makeAudioPlayer();
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    std::shared_ptr<Link> link = m_link;
    QPointer<PronunciationPlayer> self(this);

    // The process-wide pool: a word being heard is not cut off when its view
    // closes; the job holds what it reads (the link, the audio player).
    QThreadPool::globalInstance()->start([word, sources, player, alive, link, self] {
        if (!alive->load())
            return;
        bool heard = playFromCache(*player, word, true);
        for (size_t i = 0; !heard && i < sources.size(); ++i) {
            Log::line(QStringLiteral("PronunciationPlayer: Trying audio from %1")
                          .arg(hostOf(sources[i], sources[i].toString())));
            heard = downloadAndPlay(*link, *player, sources[i], word);
        }
        if (!heard) {
            Log::line(QStringLiteral("PronunciationPlayer: ❌ All audio sources failed for '%1'").arg(word));
            if (link->isOffline())
                link->showOfflineBanner();
        }
        // The pointer is read only on the main thread, where the player is deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->setPlaying(false);
            },
            Qt::QueuedConnection);
    });
}

bool PronunciationPlayer::playWordSync(const QString& word, const std::optional<QUrl>& audioURL)
{
    const std::unique_ptr<AudioPlayer> player = m_link->makeAudioPlayer();
    if (playFromCache(*player, word, false))
        return true;
    for (const QUrl& source : sourcesFor(word, audioURL)) {
        if (downloadAndPlay(*m_link, *player, source, word))
            return true;
    }
    if (m_link->isOffline())
        m_link->showOfflineBanner();
    return false;
}

void PronunciationPlayer::stop()
{
    setPlaying(false);
}
