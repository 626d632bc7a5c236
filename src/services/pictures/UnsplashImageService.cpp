/*
 * Finds a picture for a word by trying a list of terms first against the Unsplash photo search,
 * then against the Wikipedia page-image API. It also answers whether such a picture exists, using
 * lighter probes of the same two services. A TermRoad walks terms and services one request at a
 * time. Each Unsplash attempt searches, picks a photo by popularityScore, sends the download ping
 * and downloads the bytes. Every callback checks a shared Guard, so nothing is delivered once the
 * caller's context is going. A failed term list starts a doubling wait in Waits, which is cleared
 * when the network comes back or a relevant setting changes.
 */
#include "services/pictures/UnsplashImageService.h"

#include "services/network/HttpGet.h"
#include "services/network/NetworkStatus.h"
#include "services/pictures/WordPictureDecoder.h"
#include "utilities/Clock.h"
#include "utilities/ContextGuard.h"
#include "utilities/Settings.h"
#include "utilities/WebAddress.h"

#include <QJsonDocument>
#include <QMetaObject>

#include <algorithm>
#include <memory>

namespace {

// Whether the caller's context is still there (a call without a context
// always completes), and the client its requests go through.
struct Guard
{
    OptionalContextGuard context;
    const HttpGet* http = nullptr;
    bool alive() const { return context.alive(); }
};
using GuardPtr = std::shared_ptr<const Guard>;

// One Guard is shared by every callback of one call, so all of them check the same context; the
// client pointer holds because the client outlives the services that send through it.
GuardPtr makeGuard(QObject* context, const HttpGet& http)
{
    return std::make_shared<Guard>(Guard{OptionalContextGuard(context), &http});
}

// Addresses taken from replies are fetched only over the web.
std::optional<QUrl> webAddress(const QJsonValue& value)
{
    // A null, number or missing value gives no address before parseWebAddress is ever asked.
    if (!value.isString()) {
        return std::nullopt;
    }
    return parseWebAddress(value.toString());
}

std::optional<QJsonObject> jsonObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Both malformed JSON and a top-level array or scalar give none, so callers deal only with
    // objects.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

HttpGet::Options apiOptions(const QString& accessKey, int timeoutMs = UnsplashImageService::apiTimeoutMs)
{
    HttpGet::Options options;
    options.timeoutMs = timeoutMs;
    // Qt keeps the Authorization header across a redirect to another host.
    options.sameOriginRedirectsOnly = true;
    // The key goes out as "Client-ID " followed by the key; every caller has already refused an
    // empty key.
    options.headers.append({QByteArrayLiteral("Authorization"), "Client-ID " + accessKey.toUtf8()});
    return options;
}

HttpGet::Options pageImageOptions()
{
    HttpGet::Options options;
    // No key is sent here, so redirects are left unrestricted.
    options.timeoutMs = UnsplashImageService::apiTimeoutMs;
    options.headers.append(
        {QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Quillomarch/1.0 (Linux desktop app)")});
    return options;
}

// The "results" of a photo search: a non-empty array of objects, else none.
std::optional<QJsonArray> searchResults(const HttpResponse& response)
{
    // Only exactly 200 counts: another 2xx, a transport error or a body that is not a JSON object
    // all give none.
    if (!response.isHttp() || *response.status != 200) {
        return std::nullopt;
    }
    const std::optional<QJsonObject> body = jsonObject(response.body);
    if (!body) {
        return std::nullopt;
    }
    const QJsonValue results = body->value(QLatin1String("results"));
    if (!results.isArray() || results.toArray().isEmpty()) {
        return std::nullopt;
    }
    const QJsonArray array = results.toArray();
    // One non-object entry rejects the whole reply, so later code can call toObject on any entry
    // without checking.
    for (const QJsonValue& result : array) {
        if (!result.isObject()) {
            return std::nullopt;
        }
    }
    return array;
}

// The first page of a page-image reply ("query" "pages", one title gives one page).
std::optional<QJsonObject> firstPage(const QByteArray& body)
{
    const std::optional<QJsonObject> object = jsonObject(body);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue query = object->value(QLatin1String("query"));
    if (!query.isObject()) {
        return std::nullopt;
    }
    const QJsonValue pages = query.toObject().value(QLatin1String("pages"));
    if (!pages.isObject() || pages.toObject().isEmpty()) {
        return std::nullopt;
    }
    // pages is keyed by page id; begin() gives the first key in the object's order, which is the
    // only one when one title was asked.
    const QJsonValue page = *pages.toObject().begin();
    if (!page.isObject()) {
        return std::nullopt;
    }
    return page.toObject();
}

std::optional<QUrl> thumbnailAddress(const QJsonObject& page)
{
    const QJsonValue thumbnail = page.value(QLatin1String("thumbnail"));
    if (!thumbnail.isObject()) {
        return std::nullopt;
    }
    return webAddress(thumbnail.toObject().value(QLatin1String("source")));
}

// A picture download: only a 2xx reply whose bytes are a picture of a sane
// size counts, so an error page is never taken for the picture.
void downloadPicture(const QUrl& url, const GuardPtr& guard,
                     std::function<void(std::optional<QByteArray>)> done)
{
    HttpGet::Options options;
    options.timeoutMs = UnsplashImageService::downloadTimeoutMs;
    // A photograph is larger than a dictionary entry, but no picture we show needs more.
    options.maxBodyBytes = 16 * 1024 * 1024;
    // The guard is copied into the callback, so the context check and the client pointer outlive
    // this call.
    guard->http->send(url, options, [guard, done = std::move(done)](const HttpResponse& response) {
        if (!guard->alive()) {
            return;
        }
        // A 2xx with an empty body is refused, and so is any transport error, including passing
        // the size or time limit.
        if (!response.isHttp() || *response.status < 200 || *response.status > 299 ||
            response.body.isEmpty()) {
            done(std::nullopt);
            return;
        }
        // The header only: decoding a whole photograph here would hold up the
        // GUI thread, and the card decodes it on a worker anyway.
        if (!WordPictureDecoder::isAcceptable(response.body)) {
            done(std::nullopt);
            return;
        }
        done(response.body);
    });
}

// The download ping of a chosen photo. It carries the access key, so it goes
// only to the photo API itself, whatever address the reply named.
void trackPhotoDownload(const std::optional<QString>& downloadLocation, const QString& accessKey,
                        const GuardPtr& guard)
{
    if (!downloadLocation || downloadLocation->isEmpty()) {
        return;
    }
    // The location is parsed strictly, and the ping goes out only when the result is a web address
    // on the API's own scheme, host and port.
    const QUrl url(*downloadLocation, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        return;
    }
    const QUrl api = Settings::shared().baseUrl(SettingsKeys::unsplashAPIBaseURL);
    const auto defaultPort = [](const QUrl& u) {
        return u.scheme().toLower() == QLatin1String("https") ? 443 : 80;
    };
    if (url.scheme().compare(api.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host().compare(api.host(), Qt::CaseInsensitive) != 0 ||
        url.port(defaultPort(url)) != api.port(defaultPort(api))) {
        return;
    }
    // Fire and forget: the answer is ignored and no context is passed, so the ping does not depend
    // on the caller staying.
    guard->http->send(url, apiOptions(accessKey, UnsplashImageService::pingTimeoutMs),
                  [](const HttpResponse&) {});
}

void fetchPhotoDetails(const std::optional<QString>& id, const QString& accessKey, const GuardPtr& guard,
                       std::function<void(std::optional<QJsonObject>)> done)
{
    // A missing id, or one photoRecordUrl refuses, gives an invalid address and an immediate empty
    // answer, which still counts down the pending lookups in chooseMostPopularPhoto.
    const QUrl url = id ? UnsplashImageService::photoRecordUrl(*id) : QUrl();
    if (!url.isValid()) {
        done(std::nullopt);
        return;
    }
    guard->http->send(url, apiOptions(accessKey), [guard, done = std::move(done)](const HttpResponse& response) {
        if (!guard->alive()) {
            return;
        }
        // A non-200 reply gives none; a 200 whose body is not a JSON object also gives none,
        // through jsonObject.
        if (!response.isHttp() || *response.status != 200) {
            done(std::nullopt);
            return;
        }
        done(jsonObject(response.body));
    });
}

// The photo of the highest score, a tie keeping the earlier one. When no
// search result scores above zero, the full records of the first few are
// asked for together and the best of those that come back wins, a tie going
// to the one that came back first.
void chooseMostPopularPhoto(const QJsonArray& results, const QString& accessKey, const GuardPtr& guard,
                            std::function<void(std::optional<QJsonObject>)> done)
{
    if (results.isEmpty()) {
        done(std::nullopt);
        return;
    }
    const auto best = [](const QList<QJsonObject>& photos) {
        // best is never handed an empty list: results were checked non-empty above, and records
        // are checked before best is used on them.
        QJsonObject kept = photos.first();
        double keptScore = UnsplashImageService::popularityScore(kept);
        for (qsizetype i = 1; i < photos.size(); ++i) {
            const double score = UnsplashImageService::popularityScore(photos.at(i));
            // Strictly greater, so an equal score keeps the earlier photo.
            if (score > keptScore) {
                kept = photos.at(i);
                keptScore = score;
            }
        }
        return kept;
    };
    QList<QJsonObject> photos;
    for (const QJsonValue& result : results) {
        photos.append(result.toObject());
    }
    const QJsonObject kept = best(photos);
    // Scores 0, 5, 5 keep the second photo and finish here with no further request; only when the
    // best score is zero or below are the full records fetched.
    if (UnsplashImageService::popularityScore(kept) > 0) {
        done(kept);
        return;
    }

    struct Lookups
    {
        qsizetype pending = 0;
        QList<QJsonObject> records; // in the order they came back
    };
    auto lookups = std::make_shared<Lookups>();
    // At most fullPhotoLookupLimit requests, all sent at once; pending counts the answers still to
    // come, including immediate ones for a missing id.
    const qsizetype count = std::min<qsizetype>(photos.size(), UnsplashImageService::fullPhotoLookupLimit);
    lookups->pending = count;
    auto finished = [lookups, kept, best, done = std::move(done)](std::optional<QJsonObject> record) {
        if (record) {
            lookups->records.append(*record);
        }
        // Only the last answer decides. If no record came back, the best search result is used as
        // the search gave it.
        if (--lookups->pending > 0) {
            return;
        }
        done(lookups->records.isEmpty() ? kept : best(lookups->records));
    };
    // Each request gets its own copy of finished, but all copies share one Lookups, so the count
    // runs down across them.
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue id = photos.at(i).value(QLatin1String("id"));
        fetchPhotoDetails(id.isString() ? std::optional<QString>(id.toString()) : std::nullopt, accessKey,
                          guard, finished);
    }
}

std::optional<QUrl> pictureAddress(const QJsonObject& photo)
{
    // A missing urls gives an empty object. small is tried only when regular is not a string, so a
    // regular string that is not a web address gives none.
    const QJsonObject urls = photo.value(QLatin1String("urls")).toObject();
    const QJsonValue regular = urls.value(QLatin1String("regular"));
    if (regular.isString()) {
        return webAddress(regular);
    }
    return webAddress(urls.value(QLatin1String("small")));
}

std::optional<UnsplashAttribution> attributionOf(const QJsonObject& photo)
{
    const QJsonValue user = photo.value(QLatin1String("user"));
    if (!user.isObject()) {
        return std::nullopt;
    }
    const QJsonValue name = user.toObject().value(QLatin1String("name"));
    const QJsonValue profile =
        user.toObject().value(QLatin1String("links")).toObject().value(QLatin1String("html"));
    // Name and profile are both needed. The profile link gets a referral added, and the
    // attribution also carries the service's home page link.
    if (!name.isString() || !profile.isString() || profile.toString().isEmpty()) {
        return std::nullopt;
    }
    return UnsplashAttribution{name.toString(), UnsplashAttribution::withReferral(profile.toString()),
                               UnsplashAttribution::homePageLink()};
}

void fetchUnsplashImage(const QString& term, const GuardPtr& guard,
                        std::function<void(std::optional<UnsplashImage>)> done)
{
    // Checked before any request: an empty key or an invalid search address answers none at once,
    // and the road moves on.
    const QString accessKey = UnsplashCredentials::accessKey();
    const QUrl url = UnsplashImageService::photoSearchUrl(term, UnsplashImageService::searchPerPage);
    if (accessKey.isEmpty() || !url.isValid()) {
        done(std::nullopt);
        return;
    }
    // The steps run in a chain, each from the previous one's completion: the search reply, then
    // the choice of photo, then the ping and the picture download.
    guard->http->send(url, apiOptions(accessKey), [guard, accessKey, done](const HttpResponse& response) {
        if (!guard->alive()) {
            return;
        }
        const std::optional<QJsonArray> results = searchResults(response);
        if (!results) {
            done(std::nullopt);
            return;
        }
        chooseMostPopularPhoto(
            *results, accessKey, guard, [guard, accessKey, done](std::optional<QJsonObject> photo) {
                if (!photo) {
                    done(std::nullopt);
                    return;
                }
                const std::optional<QUrl> address = pictureAddress(*photo);
                if (!address) {
                    done(std::nullopt);
                    return;
                }
                const QJsonValue location =
                    photo->value(QLatin1String("links")).toObject().value(QLatin1String("download_location"));
                // The ping goes out before the download and is not waited for; its outcome never
                // changes the answer.
                trackPhotoDownload(location.isString() ? std::optional<QString>(location.toString())
                                                       : std::nullopt,
                                   accessKey, guard);
                // A photo without a usable user record still yields a picture, only with no
                // attribution.
                const std::optional<UnsplashAttribution> attribution = attributionOf(*photo);
                downloadPicture(*address, guard, [attribution, done](std::optional<QByteArray> bytes) {
                    if (!bytes) {
                        done(std::nullopt);
                        return;
                    }
                    done(UnsplashImage{*bytes, attribution});
                });
            });
    });
}

void fetchWikipediaImage(const QString& term, const GuardPtr& guard,
                         std::function<void(std::optional<QByteArray>)> done)
{
    const QUrl url = UnsplashImageService::pageImageUrl(term);
    if (!url.isValid()) {
        done(std::nullopt);
        return;
    }
    guard->http->send(url, pageImageOptions(), [guard, done](const HttpResponse& response) {
        if (!guard->alive()) {
            return;
        }
        // Any HTTP reply is parsed whatever its status; a transport error gives no page and so no
        // picture.
        const std::optional<QJsonObject> page = response.isHttp() ? firstPage(response.body) : std::nullopt;
        const std::optional<QUrl> address = page ? thumbnailAddress(*page) : std::nullopt;
        if (!address) {
            done(std::nullopt);
            return;
        }
        // done is passed straight on; an empty download, like a failure here, lets the road try
        // the next term.
        downloadPicture(*address, guard, done);
    });
}

void hasUnsplashSearchResult(const QString& term, const GuardPtr& guard, std::function<void(bool)> done)
{
    const QString accessKey = UnsplashCredentials::accessKey();
    // One result is enough here: availability only needs the first photo to have a usable address.
    const QUrl url = UnsplashImageService::photoSearchUrl(term, 1);
    if (accessKey.isEmpty() || !url.isValid()) {
        done(false);
        return;
    }
    guard->http->send(url, apiOptions(accessKey), [guard, done](const HttpResponse& response) {
        if (!guard->alive()) {
            return;
        }
        const std::optional<QJsonArray> results = searchResults(response);
        // searchResults only returns a non-empty array of objects, so first() always exists and is
        // an object.
        done(results && pictureAddress(results->first().toObject()).has_value());
    });
}

void hasWikipediaThumbnail(const QString& term, const GuardPtr& guard, std::function<void(bool)> done)
{
    const QUrl url = UnsplashImageService::pageImageUrl(term);
    if (!url.isValid()) {
        done(false);
        return;
    }
    guard->http->send(url, pageImageOptions(), [guard, done](const HttpResponse& response) {
        if (!guard->alive()) {
            return;
        }
        const std::optional<QJsonObject> page = response.isHttp() ? firstPage(response.body) : std::nullopt;
        // A page marked missing counts as having no thumbnail, whatever else it carries.
        done(page && !page->contains(QLatin1String("missing")) && thumbnailAddress(*page).has_value());
    });
}

// One term after another on one service, then on the other: each step starts
// the next from its own completion, so at most one request of a road is out.
template <typename Value> class TermRoad : public std::enable_shared_from_this<TermRoad<Value>>
{
public:
    using Attempt =
        std::function<void(const QString&, const GuardPtr&, std::function<void(std::optional<Value>)>)>;

    TermRoad(QStringList terms, QList<Attempt> services, GuardPtr guard,
             std::function<void(std::optional<Value>)> done)
        : m_terms(std::move(terms)), m_services(std::move(services)), m_guard(std::move(guard)),
          m_done(std::move(done))
    {
    }

    // With terms a, b and services photo, page, the order is photo(a), photo(b), page(a), page(b),
    // then an empty answer; the first value found ends the road.
    void next()
    {
        // Once the context goes, the road stops without calling done.
        if (!m_guard->alive()) {
            return;
        }
        if (m_term >= m_terms.size()) {
            m_term = 0;
            ++m_service;
        }
        // An empty term list ends at once with none, without asking any service.
        if (m_service >= m_services.size() || m_terms.isEmpty()) {
            m_done(std::nullopt);
            return;
        }
        const QString term = m_terms.at(m_term++);
        // The callback keeps the road alive through shared_from_this, since nothing else holds it
        // once the caller has returned.
        auto self = this->shared_from_this();
        m_services.at(m_service)(term, m_guard, [self](std::optional<Value> value) {
            if (value) {
                self->m_done(std::move(value));
                return;
            }
            self->next();
        });
    }

private:
    QStringList m_terms;
    QList<Attempt> m_services;
    GuardPtr m_guard;
    std::function<void(std::optional<Value>)> m_done;
    qsizetype m_term = 0;
    qsizetype m_service = 0;
};

QUrl joined(const AddressKey& settingKey, const QByteArray& pathAndQuery)
{
    const QUrl base = Settings::shared().baseUrl(settingKey);
    // An empty or invalid base gives an invalid address, which every caller treats as an immediate
    // failure.
    if (!base.isValid() || base.isEmpty()) {
        return QUrl();
    }
    // The encoded suffix is appended to the encoded base, so a base with a path keeps it;
    // StrictMode parsing leaves a badly formed result invalid.
    return QUrl::fromEncoded(base.toEncoded() + pathAndQuery, QUrl::StrictMode);
}

} // namespace

UnsplashImageService::UnsplashImageService(const HttpGet& http, const NetworkStatus* network) : m_http(http)
{
    // Clearing both waits lets every term list be tried again at once.
    const auto endWaits = [this] {
        m_fetchWaits.clear();
        m_probeWaits.clear();
    };
    if (network) {
        // Whatever failed while the network was gone may well work now.
        connect(network, &NetworkStatus::backOnline, this, endWaits);
    }
    // Another key or host is another source: a key entered while the app
    // runs still applies at once.
    connect(&Settings::shared(), &Settings::changed, this, [endWaits](const QString& key) {
        // Only the access key and the two base addresses matter; any other setting leaves the
        // waits as they are.
        for (const char* name : {SettingsKeys::unsplashAccessKey.name, SettingsKeys::unsplashAPIBaseURL.name,
                                 SettingsKeys::wikipediaAPIBaseURL.name}) {
            if (key == QLatin1String(name)) {
                endWaits();
            }
        }
    });
}

bool UnsplashImageService::Waits::isWaiting(const QStringList& terms) const
{
    const auto found = m_waits.constFind(terms);
    // A list past its untilMs is no longer waiting, but its failure count stays, so its next
    // failure waits longer.
    return found != m_waits.cend() && Clock::shared().monotonicMs() < found->untilMs;
}

void UnsplashImageService::Waits::failed(const QStringList& terms)
{
    // A failure reported while still waiting neither lengthens the wait nor adds to the count.
    if (isWaiting(terms)) {
        return;
    }
    Wait& wait = m_waits[terms];
    qint64 waitMs = firstRetryWaitMs;
    // Doubles once per earlier failure: the first failure waits firstRetryWaitMs, the second twice
    // that, the third four times, and doubling stops at longestRetryWaitMs.
    for (int i = 0; i < wait.failures && waitMs < longestRetryWaitMs; ++i) {
        waitMs *= 2;
    }
    ++wait.failures;
    wait.untilMs = Clock::shared().monotonicMs() + std::min(waitMs, longestRetryWaitMs);
}

QString UnsplashErrors::message(UnsplashError error)
{
    switch (error) {
    case UnsplashError::noResults:
        return QStringLiteral("No photo found for this word");
    case UnsplashError::invalidResponse:
        return QStringLiteral("Invalid response");
    }
    // Reached only for a value outside the enumeration, giving an empty message.
    return QString();
}

QString UnsplashCredentials::accessKey()
{
    // Trimmed, so a key of spaces only counts as empty and no request is made.
    return Settings::shared().value(SettingsKeys::unsplashAccessKey).trimmed();
}

double UnsplashImageService::popularityScore(const QJsonObject& photo)
{
    // Only JSON numbers count; a missing field, or one given as a string, is treated as absent.
    const auto count = [&](const char* name) -> std::optional<double> {
        const QJsonValue value = photo.value(QLatin1String(name));
        return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
    };
    // With likes 4, views 3 and no downloads, the score is 4 + 3e9; with downloads 2 it is 4 +
    // (2e15 + 3000), so downloads outweigh views, which outweigh likes.
    const std::optional<double> downloads = count("downloads");
    const std::optional<double> views = count("views");
    const double likes = count("likes").value_or(0.0);
    if (downloads) {
        // The bracketed sum first, likes last: the order the ranking was
        // defined with, which decides the rounding of large counts.
        return likes + (*downloads * 1e15 + views.value_or(0.0) * 1000.0);
    }
    return views ? likes + *views * 1e9 : likes;
}

QUrl UnsplashImageService::photoSearchUrl(const QString& term, int perPage)
{
    // One percent-encoded query value: "&", "=", "+" and "#" in a term must
    // not split it or turn into a blank.
    return joined(SettingsKeys::unsplashAPIBaseURL, "/search/photos?query=" + QUrl::toPercentEncoding(term) +
                                                        "&per_page=" + QByteArray::number(perPage) +
                                                        "&orientation=landscape");
}

QUrl UnsplashImageService::photoRecordUrl(const QString& id)
{
    // One path segment; "." and ".." would climb out of "/photos".
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        return QUrl();
    }
    // toPercentEncoding keeps only letters, digits and "-._~" literal, so a "/" in the id is
    // encoded and cannot add a segment; lone dots stay literal, hence the check above.
    return joined(SettingsKeys::unsplashAPIBaseURL, "/photos/" + QUrl::toPercentEncoding(id));
}

QUrl UnsplashImageService::pageImageUrl(const QString& term)
{
    // The term goes in as one percent-encoded value, so characters like "&" cannot split the
    // query.
    return joined(SettingsKeys::wikipediaAPIBaseURL,
                  "/w/api.php?action=query&titles=" + QUrl::toPercentEncoding(term) +
                      "&prop=pageimages&format=json&pithumbsize=1000&redirects=1");
}

void UnsplashImageService::fetchImage(const QStringList& terms, ImageCompletion completion, QObject* context)
{
    const GuardPtr guard = makeGuard(context, m_http);
    // Read once, at the start: deliver uses this snapshot, so an answer given during a wait is not
    // counted as another failure.
    const bool waiting = m_fetchWaits.isWaiting(terms);
    auto deliver = [this, guard, terms, waiting,
                    completion = std::move(completion)](std::optional<UnsplashImage> image) {
        // Kept even when the caller goes before it hears the answer; an
        // empty list asks nothing, so it has nothing to wait for.
        if (image) {
            m_fetchWaits.succeeded(terms);
        } else if (!waiting && !terms.isEmpty()) {
            m_fetchWaits.failed(terms);
        }
        // The answer is queued to the service's thread, so the completion never runs inside
        // fetchImage's own call, even when the answer comes at once, and it is dropped if the
        // context went meanwhile.
        QMetaObject::invokeMethod(
            this,
            [guard, completion, image = std::move(image)] {
                if (guard->alive()) {
                    completion(image ? UnsplashImageResult(*image)
                                     : UnsplashImageResult(UnsplashError::noResults));
                }
            },
            Qt::QueuedConnection);
    };
    if (waiting) {
        deliver(std::nullopt);
        return;
    }
    using Road = TermRoad<UnsplashImage>;
    const Road::Attempt photo = fetchUnsplashImage;
    // The page source yields bytes only; they are wrapped as an image with no attribution.
    const Road::Attempt page = [](const QString& term, const GuardPtr& g,
                                  std::function<void(std::optional<UnsplashImage>)> done) {
        fetchWikipediaImage(term, g, [done](std::optional<QByteArray> bytes) {
            done(bytes ? std::optional<UnsplashImage>(UnsplashImage{*bytes, std::nullopt}) : std::nullopt);
        });
    };
    // The road is kept alive by its pending callbacks alone; the pointer made here is dropped
    // right after next().
    std::make_shared<Road>(terms, QList<Road::Attempt>{photo, page}, guard, std::move(deliver))->next();
}

void UnsplashImageService::checkImageAvailability(const QStringList& terms, AvailabilityCompletion completion,
                                                  QObject* context)
{
    const GuardPtr guard = makeGuard(context, m_http);
    const bool waiting = m_probeWaits.isWaiting(terms);
    auto deliver = [this, guard, terms, waiting,
                    completion = std::move(completion)](std::optional<bool> found) {
        // Only a true answer clears the wait. False or none counts as a failure, unless this call
        // began during a wait or had no terms.
        if (found.value_or(false)) {
            m_probeWaits.succeeded(terms);
        } else if (!waiting && !terms.isEmpty()) {
            m_probeWaits.failed(terms);
        }
        QMetaObject::invokeMethod(
            this,
            [guard, completion, found] {
                if (guard->alive()) {
                    completion(found.value_or(false));
                }
            },
            Qt::QueuedConnection);
    };
    // A probe that answers false is a failed attempt, so the road moves on.
    const auto asAttempt = [](void (*probe)(const QString&, const GuardPtr&, std::function<void(bool)>)) {
        // A found picture ends the road; false becomes none, so the road tries the next term or
        // service.
        return [probe](const QString& term, const GuardPtr& g,
                       std::function<void(std::optional<bool>)> done) {
            probe(term, g, [done](bool found) { done(found ? std::optional<bool>(true) : std::nullopt); });
        };
    };
    if (waiting) {
        deliver(std::nullopt);
        return;
    }
    using Road = TermRoad<bool>;
    std::make_shared<Road>(
        terms, QList<Road::Attempt>{asAttempt(hasUnsplashSearchResult), asAttempt(hasWikipediaThumbnail)},
        guard, std::move(deliver))
        ->next();
}
