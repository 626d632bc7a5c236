#pragma once

#include "services/network/HttpGet.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioPlayer;
class NetworkStatus;
class OfflineBannerCoordinator;

// Speaks one English word: from the audio cache when the word has a file there,
// else from the dictionary's audio address, else from the text-to-speech
// service; the first download that plays is kept in the cache. Every view that
// offers pronunciation owns one player for its lifetime, made by the app's
// speaker factory (SpeakerFactory).
class PronunciationPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)

public:
    static constexpr int requestTimeoutMs = 2'000;
    // The limit each download gets: requestTimeoutMs unless set otherwise
    // (tests widen it where only the size limit may end a download).
    static void setDownloadTimeoutMs(int ms);
    static int downloadTimeoutMs();
    // A pronunciation is a few kilobytes; anything this large is not one.
    static constexpr qint64 maxDownloadBytes = 8 * 1024 * 1024;

    // What every player of the app shares.
    struct Parts
    {
        // A fresh audio player per word, so a changed player setting takes
        // effect at the next one.
        std::function<std::unique_ptr<AudioPlayer>()> makeAudioPlayer;
        // How the player tells that the machine is offline (the app's
        // network monitor); without one it never judges itself offline.
        const NetworkStatus* network = nullptr;
        // Told when a word could not be heard for want of a network.
        OfflineBannerCoordinator* banner = nullptr;
        // The app's network client the downloads go through.
        const HttpGet* http = nullptr;
    };

    // The players' hold on their shared parts. Playback runs on pool threads
    // and can end after its player, and even the app's services, are gone:
    // the threads hold the link, and its owner cuts it (close()) before the
    // network client, the network monitor and the banner go. After that
    // nothing is offline, nobody is told and nothing is downloaded.
    class Link : public std::enable_shared_from_this<Link>
    {
    public:
        explicit Link(Parts parts);
        // Background threads only: the answer to a GET through the network
        // client, whose completion runs on the main thread; none once the
        // link is cut, also while waiting.
        std::optional<HttpResponse> get(const QUrl& url, const HttpGet::Options& options) const;
        std::unique_ptr<AudioPlayer> makeAudioPlayer() const;
        bool isOffline() const;
        bool isNetworkError(const HttpResponse& response) const;
        // Any thread; the banner shows on the main thread, later.
        void showOfflineBanner() const;
        void close();

    private:
        mutable QMutex m_mutex;
        // A download's answer came, or the link was cut.
        mutable QWaitCondition m_changed;
        Parts m_parts;
        bool m_open = true;
    };

    explicit PronunciationPlayer(std::shared_ptr<Link> link, QObject* parent = nullptr);
    ~PronunciationPlayer() override;

    bool isPlaying() const { return m_isPlaying; }

    // Main thread; returns at once and plays in the background. Ignored while
    // an earlier call is still playing.
    void pronounce(const QString& word, const std::optional<QUrl>& audioURL = std::nullopt);
    // Background threads only: blocks until the word was heard (true) or every
    // source failed. Not held back by isPlaying.
    bool playWordSync(const QString& word, const std::optional<QUrl>& audioURL = std::nullopt);
    // Main thread: clears isPlaying at once; a playback already running ends by itself.
    void stop();

    // Whether the bytes begin as an MP3 does: an ID3 tag or an MPEG audio frame header.
    static bool looksLikeMp3(const QByteArray& data);

    // "<caches>/audio", created on first use.
    static QString cacheDirectory();
    // "<caches>/audio-playing": the copies of downloads while they play,
    // created on first use.
    static QString playingDirectory();
    // Removes what a run that ended mid-word left: the copies in
    // playingDirectory(), and this user's from the system's temporary folder,
    // where older versions played them. Only for the app's one instance, at
    // start, before anything plays.
    static void removeLeftoverFiles();

    // The word's cache file name, of the asciiEscapedShort layout (WordFileKey):
    // Hello and hello share a file, "café" and "cafè" never do.
    static QString cacheFileName(const QString& word);
    static QString cacheFilePath(const QString& word);
    // "<ttsBaseURL>/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=<word>", the
    // word wholly percent-encoded so "&" or "+" in it cannot cut or extend the query.
    static QUrl textToSpeechURL(const QString& word);

    static constexpr const char* offlineMessage = "No internet — pronunciation may not work.";

signals:
    void isPlayingChanged(bool playing);

private:
    void setPlaying(bool playing);

    std::shared_ptr<Link> m_link;
    bool m_isPlaying = false;
    std::shared_ptr<std::atomic<bool>> m_alive;
};
