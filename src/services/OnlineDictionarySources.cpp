/*
 * Builds request addresses for two online dictionaries from configured base URLs and turns each
 * HTTP answer into one DictionaryResult or a failure. addressFor joins a base-URL setting, a fixed
 * API path and the word encoded by pathEncoded. If no address can be formed, the fetch completes
 * at once with code -1. Each fetch sends one GET with the instance's time-out. A transport error
 * raises the offline banner and reports the network error domain; other failures carry the
 * dictionary service's domain, with -1, -2, -3, 404 or the HTTP status as code.
 */
#include "OnlineDictionarySources.h"

#include "models/WiktionaryResponse.h"
#include "services/DictionaryService.h"
#include "services/NetworkMonitor.h"
#include "services/OfflineBannerCoordinator.h"
#include "services/Settings.h"
#include "utilities/Log.h"

#include <QMetaObject>
#include <QRegularExpression>

namespace {
// Any step that fails gives none: a word that cannot be encoded, a base that is invalid or lacks a
// scheme or host, or a joined address that QUrl rejects in strict mode.
std::optional<QUrl> addressFor(const char* baseKey, const char* path, const QString& word)
{
    const QUrl base = Settings::shared().baseUrl(QString::fromLatin1(baseKey));
    const std::optional<QByteArray> encoded = OnlineDictionarySources::pathEncoded(word);
    if (!encoded || !base.isValid() || base.scheme().isEmpty() || base.host().isEmpty()) {
        return std::nullopt;
    }
    // The base's encoded bytes, the path and the encoded word are concatenated as they stand, so
    // the base is expected to carry no trailing path of its own.
    const QUrl url = QUrl::fromEncoded(base.toEncoded() + path + *encoded, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// Each space becomes an underscore, so "ice cream" becomes "ice_cream"; pathEncoded then leaves
// the underscore as it is.
QString underscored(QString word)
{
    return word.replace(QLatin1Char(' '), QLatin1Char('_'));
}
} // namespace

QString OnlineDictionarySources::offlineBannerMessage()
{
    return QStringLiteral("No internet — dictionary lookups may not work.");
}

// Text that is not valid UTF-16, such as a lone surrogate, gives none. Otherwise each UTF-8 byte
// is kept or written as %XX.
std::optional<QByteArray> OnlineDictionarySources::pathEncoded(const QString& text)
{
    if (!text.isValidUtf16()) {
        return std::nullopt;
    }
    static const QByteArray allowed = QByteArrayLiteral("-._~!$&'()*+,;=:@");
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // The worst case turns every byte into three characters.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        // Only ASCII letters, digits and the listed marks stay plain. "/" and "?" are escaped, so
        // a word cannot add path segments or a query. "café" becomes "caf%C3%A9".
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           (u < 0x80 && allowed.contains(c));
        if (plain) {
            out.append(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            // The high nibble comes first, then the low one: byte 0xE9 gives "%E9".
            out.append('%').append(hex[u >> 4]).append(hex[u & 0xF]);
        }
    }
    return out;
}

std::optional<QUrl> OnlineDictionarySources::freeDictionaryURL(const QString& word)
{
    return addressFor(SettingsKeys::freeDictionaryBaseURL, "/api/v2/entries/en/", word);
}

std::optional<QUrl> OnlineDictionarySources::wiktionaryURL(const QString& word)
{
    return addressFor(SettingsKeys::wiktionaryBaseURL, "/api/rest_v1/page/definition/", underscored(word));
}

QString OnlineDictionarySources::wiktionaryPageLink(const QString& word)
{
    // Unlike the API address, this human page link joins the base's text form with the underscored
    // word unencoded.
    return Settings::shared().baseUrl(SettingsKeys::wiktionaryBaseURL).toString() + QStringLiteral("/wiki/") +
           underscored(word);
}

QString OnlineDictionarySources::strippingTags(const QString& html)
{
    // Removes every run from "<" to the next ">": "<i>noun</i> form" gives "noun form". Entities
    // such as "&amp;" stay.
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"), QRegularExpression::UseUnicodePropertiesOption);
    return QString(html).remove(tag);
}

void OnlineDictionarySources::raiseOfflineBannerIfNeeded(const HttpResponse& response)
{
    // The call is queued, so the banner shows later from the event loop rather than inside this
    // response handler.
    if (NetworkMonitor::isNetworkError(response.transportError)) {
        QMetaObject::invokeMethod(
            &OfflineBannerCoordinator::shared(),
            [] { OfflineBannerCoordinator::shared().show(offlineBannerMessage()); }, Qt::QueuedConnection);
    }
}

Decoded<DictionaryResult> OnlineDictionarySources::transportFailure(const HttpResponse& response)
{
    // The numeric transport error becomes the failure code.
    return Decoded<DictionaryResult>::failure(response.transportErrorText, NetworkMonitor::transportErrorDomain(),
                                              int(response.transportError));
}

Decoded<DictionaryResult> OnlineDictionarySources::serviceFailure(const QString& description, int code)
{
    return Decoded<DictionaryResult>::failure(description, DictionaryService::errorDomain(), code);
}

void OnlineDictionarySources::fetchFromAPI(const QString& word, Completion completion)
{
    const std::optional<QUrl> url = freeDictionaryURL(word);
    if (!url) {
        completion(serviceFailure(QStringLiteral("Invalid word or URL"), -1));
        return;
    }
    HttpGet::Options options;
    options.timeoutMs = m_timeoutMs;
    HttpGet::send(*url, options, [completion = std::move(completion)](const HttpResponse& response) {
        if (response.isTransportError()) {
            raiseOfflineBannerIfNeeded(response);
            completion(transportFailure(response));
            return;
        }
        // A response without an HTTP status is reported as invalid, with code -2.
        if (!response.isHttp()) {
            completion(serviceFailure(QStringLiteral("Invalid response"), -2));
            return;
        }
        const int status = *response.status;
        // Only a 200 answer with a body is decoded, and only the first entry of the array is used.
        // An undecodable body fails in the decoding domain with code 0, and an empty array fails
        // with -3.
        if (status == 200) {
            if (response.body.isEmpty()) {
                completion(serviceFailure(QStringLiteral("No data received"), -2));
                return;
            }
            Decoded<std::vector<DictionaryResult>> results = DictionaryResult::arrayFromJson(response.body);
            if (!results.ok()) {
                completion(Decoded<DictionaryResult>::failure(results.error(), DictionaryService::decodingErrorDomain(), 0));
            } else if (results.value().empty()) {
                completion(serviceFailure(QStringLiteral("No results found"), -3));
            } else {
                completion(results.value().front());
            }
        } else if (status == 404) {
            completion(serviceFailure(QStringLiteral("Word not found"), 404));
        } else {
            completion(serviceFailure(QStringLiteral("API error: %1").arg(status), status));
        }
    });
}

void OnlineDictionarySources::fetchFromWiktionary(const QString& word, Completion completion)
{
    const std::optional<QUrl> url = wiktionaryURL(word);
    if (!url) {
        completion(serviceFailure(QStringLiteral("Invalid word or URL for Wiktionary"), -1));
        return;
    }
    HttpGet::Options options;
    options.timeoutMs = m_timeoutMs;
    HttpGet::send(*url, options, [word, completion = std::move(completion)](const HttpResponse& response) {
        if (response.isTransportError()) {
            raiseOfflineBannerIfNeeded(response);
            completion(transportFailure(response));
            return;
        }
        // Any answer other than 200 counts as not found, carrying its status, or -1 when there is
        // none.
        if (!response.isHttp() || *response.status != 200) {
            completion(serviceFailure(QStringLiteral("Wiktionary: word/phrase not found"),
                                      response.isHttp() ? *response.status : -1));
            return;
        }
        if (response.body.isEmpty()) {
            completion(serviceFailure(QStringLiteral("Wiktionary: no data"), -2));
            return;
        }
        Decoded<WiktionaryResponse> decoded = WiktionaryResponse::fromJson(response.body);
        if (!decoded.ok()) {
            Log::line(QStringLiteral("DictionaryService: Wiktionary parse error: ") + decoded.error());
            completion(Decoded<DictionaryResult>::failure(decoded.error(), DictionaryService::decodingErrorDomain(), 0));
            return;
        }
        // Only the English section is read; when it is missing or empty, the result is 404.
        const auto& english = decoded.value().en;
        if (!english || english->empty()) {
            completion(serviceFailure(QStringLiteral("No English definition found on Wiktionary"), 404));
            return;
        }
        DictionaryResult result;
        result.word = word;
        for (const WiktionaryEntry& entry : *english) {
            // Entries without definitions are skipped. Each definition keeps only its first
            // example, and tags are stripped from both.
            if (entry.definitions.empty()) {
                continue;
            }
            Meaning meaning;
            meaning.partOfSpeech = entry.partOfSpeech;
            for (const WiktionaryDefinition& d : entry.definitions) {
                Definition definition;
                definition.definition = strippingTags(d.definition);
                if (d.examples && !d.examples->isEmpty()) {
                    definition.example = strippingTags(d.examples->first());
                }
                meaning.definitions.push_back(std::move(definition));
            }
            result.meanings.push_back(std::move(meaning));
        }
        // When every entry lacked definitions, nothing usable remains, so the result is 404.
        if (result.meanings.empty()) {
            completion(serviceFailure(QStringLiteral("Wiktionary returned no usable definitions"), 404));
            return;
        }
        Log::line(QStringLiteral("DictionaryService: ✅ Wiktionary returned ") +
                  QString::number(result.meanings.size()) + QStringLiteral(" meanings for '") + word +
                  QLatin1Char('\''));
        // The source link is the readable page, not the API address that was fetched.
        result.sourceUrls = QStringList{wiktionaryPageLink(word)};
        completion(result);
    });
}
