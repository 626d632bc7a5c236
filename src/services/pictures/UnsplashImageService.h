#pragma once

#include "models/UnsplashAttribution.h"
#include "utilities/Result.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <optional>

class HttpGet;
class NetworkStatus;

enum class UnsplashError
{
    noResults,
    invalidResponse,
};

namespace UnsplashErrors {
// "No photo found for this word", "Invalid response".
QString message(UnsplashError error);
} // namespace UnsplashErrors

namespace UnsplashCredentials {
// The "unsplashAccessKey" setting, trimmed of white space at both ends; read
// anew at every use, so a key entered while the app runs applies at once.
QString accessKey();
} // namespace UnsplashCredentials

// A picture as downloaded (its bytes in whatever format the server sent) and
// the photographer's credit; encyclopedia thumbnails have no credit.
struct UnsplashImage
{
    QByteArray bytes;
    std::optional<UnsplashAttribution> attribution;
};

// What fetchImage completes with: the picture or the error, never both.
using UnsplashImageResult = Result<UnsplashImage, UnsplashError>;

// Finds a photograph for a word: the photo search for each term in turn (the
// most popular landscape photo of the first term that has one), then the
// encyclopedia's page image of the first term that has one. The hosts are the
// "unsplashAPIBaseURL" and "wikipediaAPIBaseURL" settings.
//
// Main thread only. Fetches and probes for several words run side by side.
// Completions arrive later on the main thread, never inside the call, and are
// dropped (the road abandoned) once a given context object is gone.
//
// The one thing it keeps is which term lists failed in this session: each
// Explore showing makes its cards afresh, and a source that keeps failing
// (offline, or answering with something unusable) would otherwise be asked
// for every card at every showing. A failed list waits, firstRetryWaitMs at
// first and twice as long after each further failure up to
// longestRetryWaitMs, or until the network comes back; meanwhile it is not
// asked at all. Fetches and probes wait apart: a probe's success says
// nothing of the download.
class UnsplashImageService : public QObject
{
    Q_OBJECT

public:
    // Results one photo search asks for.
    static constexpr int searchPerPage = 30;
    // Full records fetched at most when the search results carry no usable
    // popularity.
    static constexpr int fullPhotoLookupLimit = 6;

    static constexpr int apiTimeoutMs = 10000;
    static constexpr int pingTimeoutMs = 15000;
    static constexpr int downloadTimeoutMs = 60000;

    static constexpr qint64 firstRetryWaitMs = 60 * 1000;
    static constexpr qint64 longestRetryWaitMs = 60 * 60 * 1000;

    using ImageCompletion = std::function<void(UnsplashImageResult result)>;
    using AvailabilityCompletion = std::function<void(bool available)>;

    // The client outlives the service. The network status, when given, ends
    // every wait when it comes back online.
    explicit UnsplashImageService(const HttpGet& http, const NetworkStatus* network = nullptr);

    // Terms most preferred first. Single attempts fail silently; only when
    // every term failed on both services (or the list is empty, which asks
    // nothing) does it complete with noResults. While the list waits after a
    // failure it asks nothing and completes with noResults.
    void fetchImage(const QStringList& terms, ImageCompletion completion, QObject* context = nullptr);
    // Whether some term has a photo-search result with a picture address or
    // an encyclopedia page thumbnail; downloads nothing. While the list waits
    // after answering false it asks nothing and answers false.
    void checkImageAvailability(const QStringList& terms, AvailabilityCompletion completion,
                                QObject* context = nullptr);

    // Whether fetchImage would wait rather than ask: a card then keeps its
    // gradient without a word, as nothing failed this time.
    bool isFetchWaiting(const QStringList& terms) const { return m_fetchWaits.isWaiting(terms); }
    // What a fetch brought turned out to be no picture (it did not decode):
    // the list waits as after a failed fetch.
    void fetchedPictureUnusable(const QStringList& terms) { m_fetchWaits.failed(terms); }

    // Ranks by downloads, then views, then likes.
    static double popularityScore(const QJsonObject& photo);

    // The request addresses; invalid when the setting does not form one.
    static QUrl photoSearchUrl(const QString& term, int perPage);
    static QUrl photoRecordUrl(const QString& id);
    static QUrl pageImageUrl(const QString& term);

private:
    // Term lists that failed, each with how often in a row and until when it waits.
    class Waits
    {
    public:
        bool isWaiting(const QStringList& terms) const;
        // A failure while the list already waits (two cards asked at once)
        // does not lengthen the wait.
        void failed(const QStringList& terms);
        void succeeded(const QStringList& terms) { m_waits.remove(terms); }
        void clear() { m_waits.clear(); }

    private:
        struct Wait
        {
            int failures = 0;
            qint64 untilMs = 0; // on the shared clock's monotonic time
        };
        QHash<QStringList, Wait> m_waits;
    };

    const HttpGet& m_http;
    Waits m_fetchWaits;
    Waits m_probeWaits;
};
