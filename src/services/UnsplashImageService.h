#pragma once

#include "models/UnsplashAttribution.h"
#include "utilities/Result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class HttpGet;
#include <optional>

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
// Main thread only. It keeps no state; fetches and probes for several words
// run side by side. Completions arrive later on the main thread, never inside
// the call, and are dropped (the road abandoned) once a given context object
// is gone.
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

    using ImageCompletion = std::function<void(UnsplashImageResult result)>;
    using AvailabilityCompletion = std::function<void(bool available)>;

    // The client outlives the service.
    explicit UnsplashImageService(const HttpGet& http) : m_http(http) {}

    // Terms most preferred first. Single attempts fail silently; only when
    // every term failed on both services (or the list is empty, which asks
    // nothing) does it complete with noResults.
    void fetchImage(const QStringList& terms, ImageCompletion completion, QObject* context = nullptr);
    // Whether some term has a photo-search result with a picture address or
    // an encyclopedia page thumbnail; downloads nothing.
    void checkImageAvailability(const QStringList& terms, AvailabilityCompletion completion,
                                QObject* context = nullptr);

    // Ranks by downloads, then views, then likes.
    static double popularityScore(const QJsonObject& photo);

    // The request addresses; invalid when the setting does not form one.
    static QUrl photoSearchUrl(const QString& term, int perPage);
    static QUrl photoRecordUrl(const QString& id);
    static QUrl pageImageUrl(const QString& term);

private:
    const HttpGet& m_http;
};
