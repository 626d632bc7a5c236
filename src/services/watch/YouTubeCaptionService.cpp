/*
 * Fetches a video's captions through a chain of asynchronous requests. The watch page is
 * downloaded, a caption track address is taken from its text, and the track is downloaded and
 * parsed. If the track yields no cues, the same track is fetched again in the json3 form. Every
 * step reports through one shared completion, which drops the result once the context object is
 * gone. parseCaptionXML reads both track forms, trying XML text elements first and JSON events
 * second, and returns the cues sorted by start.
 */
#include "services/watch/YouTubeCaptionService.h"

#include "services/network/HttpGet.h"
#include "services/watch/CaptionText.h"
#include "services/watch/VideoSiteAddresses.h"
#include "utilities/ContextGuard.h"
#include "utilities/TextTrim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

HttpGet::Options requestOptions()
{
    HttpGet::Options options;
    // The page request and every track request use these options, so the timeout, body cap and
    // User-Agent apply to all of them.
    options.timeoutMs = YouTubeCaptionService::requestTimeoutMs;
    // A watch page runs to a megabyte or two; a caption track is smaller.
    options.maxBodyBytes = 8 * 1024 * 1024;
    options.headers.append({QByteArrayLiteral("User-Agent"), YouTubeCaptionService::userAgent()});
    return options;
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // Any invalid byte fails the whole body instead of being replaced.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

YouTubeCaptionError transportError(const HttpResponse& response)
{
    return {YouTubeCaptionError::Kind::transport, response.transportErrorText};
}

YouTubeCaptionError fetchFailed(const QString& message)
{
    return {YouTubeCaptionError::Kind::fetchFailed, message};
}

std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // Only finite whole numbers within ±9e15 pass, a range where doubles hold integers exactly.
    // 1500.0 gives 1500, while 1500.5 or the string "1500" give nothing.
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9.0e15) {
        return std::nullopt;
    }
    return qint64(number);
}

// Downloads one track and parses it; the callback gets the cues or the error.
void fetchTrack(const HttpGet& http, const QUrl& url, QObject* context,
                std::function<void(const CaptionFetchResult&)> done)
{
    http.send(url, requestOptions(), [done = std::move(done)](const HttpResponse& response) {
        if (response.isTransportError()) {
            done(transportError(response));
            return;
        }
        const int status = response.status.value_or(-1);
        // A track is accepted with any 2xx status; a response with no status reports "HTTP -1".
        if (status < 200 || status > 299) {
            done(fetchFailed(QStringLiteral("Caption request failed (HTTP %1)").arg(status)));
            return;
        }
        const std::optional<QString> text = strictUtf8(response.body);
        if (!text) {
            done(fetchFailed(QStringLiteral("Invalid caption encoding")));
            return;
        }
        done(YouTubeCaptionService::parseCaptionXML(*text));
    }, context);
}

} // namespace

QString YouTubeCaptionError::localizedDescription() const
{
    // invalidURL and noCaptions have fixed texts; fetchFailed and transport return the message
    // they carry.
    switch (kind) {
    case Kind::invalidURL:
        return QStringLiteral("Invalid YouTube URL");
    case Kind::noCaptions:
        return QStringLiteral("No captions available for this video");
    case Kind::fetchFailed:
    case Kind::transport:
        break;
    }
    return message;
}

const QByteArray& YouTubeCaptionService::userAgent()
{
    static const QByteArray agent = QByteArrayLiteral(
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Version/17.0 Safari/605.1.15");
    return agent;
}

void YouTubeCaptionService::fetchCaptions(const HttpGet& http, const QString& videoID, QObject* context,
                                          Completion completion)
{
    // The guard and the completion are wrapped once in a shared finish, so every branch of the
    // chain calls the same one. It does nothing once the context is destroyed or when no
    // completion was given.
    const OptionalContextGuard guard(context);
    auto finish = std::make_shared<Completion>(
        [guard, completion = std::move(completion)](const CaptionFetchResult& result) {
            if (!guard.alive() || !completion) {
                return;
            }
            completion(result);
        });

    const QUrl page = VideoSiteAddresses::watchPage(videoID, false);
    // An ID that makes no valid address fails at once, before any request is sent.
    if (!page.isValid()) {
        (*finish)(YouTubeCaptionError{YouTubeCaptionError::Kind::invalidURL, QString()});
        return;
    }
    http.send(page, requestOptions(), [&http, finish, context](const HttpResponse& response) {
        if (response.isTransportError()) {
            (*finish)(transportError(response));
            return;
        }
        // Unlike a track, the page must answer exactly 200.
        if (response.status.value_or(-1) != 200) {
            (*finish)(fetchFailed(QStringLiteral("Failed to load video page")));
            return;
        }
        const std::optional<QString> text = strictUtf8(response.body);
        if (!text) {
            (*finish)(fetchFailed(QStringLiteral("Invalid page encoding")));
            return;
        }
        const std::optional<QUrl> track = extractCaptionURL(*text);
        if (!track) {
            (*finish)(YouTubeCaptionError{YouTubeCaptionError::Kind::noCaptions, QString()});
            return;
        }
        // An answer comes only while the context lives, so it may own the next requests too.
        fetchTrack(http, *track, context, [&http, finish, context, track = *track](const CaptionFetchResult& first) {
            // An error or a non-empty list is final; only a successful empty list leads to the
            // json3 retry.
            if (!first || !first.value().isEmpty()) {
                (*finish)(first);
                return;
            }
            // The text-element form never matches "srv3", so this is the usual road.
            const QUrl retry = json3Url(track);
            // When no json3 address can be formed, the empty list is delivered as a success.
            if (!retry.isValid()) {
                (*finish)(QList<CaptionCue>());
                return;
            }
            fetchTrack(http, retry, context, [finish](const CaptionFetchResult& second) { (*finish)(second); });
        });
    }, context);
}

std::optional<QString> YouTubeCaptionService::extractVideoID(const QString& reference)
{
    return VideoSiteAddresses::videoIDOfReference(reference);
}

std::optional<QUrl> YouTubeCaptionService::extractCaptionURL(const QString& page)
{
    // Markers are tried in order, each at its first occurrence only. The first marker finds the
    // page's earliest "baseUrl"; when that is not a caption address, the filter below skips it and
    // the longer markers reach the one inside the caption track list.
    static const QString markers[] = {
        QStringLiteral("\"baseUrl\":\""),
        QStringLiteral("\"base_url\":\""),
        QStringLiteral("captionTracks\":[{\"baseUrl\":\""),
        QStringLiteral("playerCaptionsTracklistRenderer\":{\"captionTracks\":[{\"baseUrl\":\""),
    };
    const auto acceptable = [](const QUrl& url) {
        return url.isValid() && VideoSiteAddresses::isSiteAddress(url);
    };
    for (const QString& marker : markers) {
        const qsizetype at = page.indexOf(marker);
        if (at < 0) {
            continue;
        }
        // The address ends at the next double quote; the page's escapes for "&" and "/" are undone
        // so QUrl sees a plain address.
        const qsizetype start = at + marker.size();
        const qsizetype quote = page.indexOf(QLatin1Char('"'), start);
        if (quote < 0) {
            continue;
        }
        QString candidate = page.mid(start, quote - start);
        candidate.replace(QStringLiteral("\\u0026"), QStringLiteral("&"));
        candidate.replace(QStringLiteral("\\/"), QStringLiteral("/"));
        if (!(candidate.contains(QStringLiteral("timedtext")) ||
              candidate.contains(QStringLiteral("caption"))) ||
            !candidate.startsWith(QStringLiteral("http"))) {
            continue;
        }
        const QUrl url(candidate, QUrl::StrictMode);
        // acceptable requires a site host, so an address on another host is skipped even when it
        // looks like captions.
        if (acceptable(url)) {
            return ensureTimedtextFormat(url);
        }
    }
    // As a last resort, this takes the first http or https address containing "timedtext". It ends
    // at a quote or backslash and is not unescaped.
    static const QRegularExpression fallback(QStringLiteral("https?://[^\"\\\\]*timedtext[^\"\\\\]*"));
    const QRegularExpressionMatch match = fallback.match(page);
    if (match.hasMatch()) {
        const QUrl url(match.captured(0), QUrl::StrictMode);
        if (acceptable(url)) {
            return ensureTimedtextFormat(url);
        }
    }
    return std::nullopt;
}

QUrl YouTubeCaptionService::ensureTimedtextFormat(const QUrl& url)
{
    if (!url.isValid()) {
        return url;
    }
    QUrlQuery query(url);
    // An existing fmt is kept as it is; otherwise fmt=srv3 is added, and the input comes back if
    // the result is invalid.
    if (query.hasQueryItem(QStringLiteral("fmt"))) {
        return url;
    }
    query.addQueryItem(QStringLiteral("fmt"), QStringLiteral("srv3"));
    QUrl out = url;
    out.setQuery(query);
    return out.isValid() ? out : url;
}

QUrl YouTubeCaptionService::json3Url(const QUrl& url)
{
    QUrlQuery query(url);
    // Every fmt item is removed first, so "?v=x&fmt=srv3" becomes "?v=x&fmt=json3" rather than
    // carrying both.
    query.removeAllQueryItems(QStringLiteral("fmt"));
    query.addQueryItem(QStringLiteral("fmt"), QStringLiteral("json3"));
    QUrl out = url;
    out.setQuery(query);
    return out;
}

QList<CaptionCue> YouTubeCaptionService::parseCaptionXML(const QString& text)
{
    QList<CaptionCue> cues;
    // start must come before dur, and the body may hold no tags, because [^<]* stops at the first
    // "<".
    static const QRegularExpression element(
        QStringLiteral("<text start=\"([\\d.]+)\" dur=\"([\\d.]+)\"[^>]*>([^<]*)</text>"));
    QRegularExpressionMatchIterator it = element.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        bool startOk = false;
        bool durationOk = false;
        const double start = match.captured(1).toDouble(&startOk);
        const double duration = match.captured(2).toDouble(&durationOk);
        // An element whose numbers do not parse is skipped silently.
        if (!startOk || !durationOk) {
            continue;
        }
        QString body = CaptionText::decodedReferences(match.captured(3));
        body.replace(QLatin1Char('\n'), QLatin1Char(' '));
        body = TextTrim::spacesAndTabs(CaptionText::cleaned(body));
        if (body.isEmpty()) {
            continue;
        }
        CaptionCue cue;
        cue.start = start;
        cue.duration = duration;
        cue.text = body;
        cues.append(cue);
    }

    // JSON is tried only when no XML cue was found; text that is not JSON gives an empty object
    // and so no events.
    if (cues.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        const QJsonArray events = document.object().value(QStringLiteral("events")).toArray();
        for (const QJsonValue& eventValue : events) {
            if (!eventValue.isObject()) {
                continue;
            }
            const QJsonObject event = eventValue.toObject();
            const QJsonValue segs = event.value(QStringLiteral("segs"));
            const std::optional<qint64> startMs = integerOf(event.value(QStringLiteral("tStartMs")));
            // An event needs a segs array and a whole-number tStartMs. A single segment that is
            // not an object drops the whole event, while a segment without a string utf8 just adds
            // nothing.
            if (!segs.isArray() || !startMs) {
                continue;
            }
            QString joined;
            bool segmentsAreObjects = true;
            for (const QJsonValue& seg : segs.toArray()) {
                if (!seg.isObject()) {
                    segmentsAreObjects = false;
                    break;
                }
                const QJsonValue utf8 = seg.toObject().value(QStringLiteral("utf8"));
                if (utf8.isString()) {
                    joined += utf8.toString();
                }
            }
            if (!segmentsAreObjects) {
                continue;
            }
            // Its line breaks become blanks between the words of its two lines.
            joined = TextTrim::spacesAndTabs(CaptionText::cleaned(joined));
            if (joined.isEmpty()) {
                continue;
            }
            CaptionCue cue;
            // tStartMs 1500 without dDurationMs gives start 1.5 and duration 3.0.
            cue.start = double(*startMs) / 1000.0;
            cue.duration =
                double(integerOf(event.value(QStringLiteral("dDurationMs"))).value_or(3000)) / 1000.0;
            cue.text = joined;
            cues.append(cue);
        }
    }
    // The sort is stable, so cues with the same start keep their order from the track.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const CaptionCue& a, const CaptionCue& b) { return a.start < b.start; });
    return cues;
}
