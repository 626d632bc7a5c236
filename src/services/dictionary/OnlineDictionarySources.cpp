/*
 * Forms request addresses from the configured base URLs and sends dictionary lookups to the free
 * dictionary service and to Wiktionary, turning each reply into a DictionaryResult or a coded
 * failure. Both fetch methods go through send, which fails at once with code -1 when no address
 * could be formed. On a transport error, send queues the offline banner and completes with the
 * transport's code; otherwise it hands the reply to a service-specific reader. The readers map
 * status, empty bodies, decoding errors, size limits and empty content to failures in the
 * service's error domain, using -2 for unusable replies and 404 for missing words.
 */
#include "services/dictionary/OnlineDictionarySources.h"

#include "models/WiktionaryResponse.h"
#include "services/network/NetworkMonitor.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "services/dictionary/DictionaryService.h"
#include "utilities/Settings.h"
#include "utilities/Log.h"

#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>

namespace {
// Needs a base with both scheme and host. The word is appended already percent-encoded, and
// StrictMode parsing rejects what is still malformed. For example, "ice cream" ends the path as
// ice%20cream.
std::optional<QUrl> addressFor(const AddressKey& baseKey, const char* path, const QString& word)
{
    const QUrl base = Settings::shared().baseUrl(baseKey);
    const std::optional<QByteArray> encoded = OnlineDictionarySources::pathEncoded(word);
    if (!encoded || !base.isValid() || base.scheme().isEmpty() || base.host().isEmpty()) {
        return std::nullopt;
    }
    // The base is re-encoded rather than converted to a string, so its own escapes survive the
    // concatenation.
    const QUrl url = QUrl::fromEncoded(base.toEncoded() + path + *encoded, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// Wiktionary names its pages with underscores for spaces; '_' is then left as is by pathEncoded.
QString underscored(QString word)
{
    return word.replace(QLatin1Char(' '), QLatin1Char('_'));
}
} // namespace

QString OnlineDictionarySources::offlineBannerMessage()
{
    return QStringLiteral("No internet — dictionary lookups may not work.");
}

std::optional<QByteArray> OnlineDictionarySources::pathEncoded(const QString& text)
{
    // Lone surrogates are refused here rather than passed to toUtf8, which would replace them
    // silently.
    if (!text.isValidUtf16()) {
        return std::nullopt;
    }
    static const QByteArray allowed = QByteArrayLiteral("-._~!$&'()*+,;=:@");
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Each byte becomes at most three characters (%XX), so this is the largest possible output.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        // Only ASCII letters, digits and the listed marks stay. "café" becomes caf%C3%A9, and
        // "a/b" becomes a%2Fb.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           (u < 0x80 && allowed.contains(c));
        if (plain) {
            out.append(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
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
    // The base is turned into a string as is, and the word is not percent-encoded.
    return Settings::shared().baseUrl(SettingsKeys::wiktionaryBaseURL).toString() + QStringLiteral("/wiki/") +
           underscored(word);
}

QString OnlineDictionarySources::strippingTags(const QString& html)
{
    // Removes every "<...>" run, nested text included, but leaves a "<" with no closing ">" in
    // place. Entities such as &amp; are not decoded.
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"), QRegularExpression::UseUnicodePropertiesOption);
    return QString(html).remove(tag);
}

void OnlineDictionarySources::raiseOfflineBannerIfNeeded(OfflineBannerCoordinator* banner,
                                                         const HttpResponse& response)
{
    // The call is queued with the banner as context, so show runs from the banner thread's event
    // loop. It is dropped if the banner is destroyed first.
    if (banner && NetworkMonitor::isNetworkError(response)) {
        QMetaObject::invokeMethod(
            banner, [banner] { banner->show(offlineBannerMessage()); }, Qt::QueuedConnection);
    }
}

Decoded<DictionaryResult> OnlineDictionarySources::transportFailure(const HttpResponse& response)
{
    // The transport's error enum is passed on as the failure code, in the network monitor's
    // domain.
    return Decoded<DictionaryResult>::failure(response.transportErrorText, NetworkMonitor::transportErrorDomain(),
                                              int(response.transportError));
}

Decoded<DictionaryResult> OnlineDictionarySources::serviceFailure(const QString& description, int code)
{
    return Decoded<DictionaryResult>::failure(description, DictionaryService::errorDomain(), code);
}

QString OnlineDictionarySources::unreadableAnswerText()
{
    return QStringLiteral("The service's answer could not be read.");
}

// The reader's description (offsets, nesting depth, member names) means
// nothing on a card; the caller logs it.
Decoded<DictionaryResult> OnlineDictionarySources::decodingFailure()
{
    // Code 0, in the decoding domain, so callers can tell an unreadable answer apart from a
    // service refusal.
    return Decoded<DictionaryResult>::failure(unreadableAnswerText(),
                                              DictionaryService::decodingErrorDomain(), 0);
}

void OnlineDictionarySources::send(const std::optional<QUrl>& url, const QString& addressError,
                                   Completion completion, ReplyReader read) const
{
    // Completes synchronously here, before any request exists, which is why the header allows an
    // immediate completion.
    if (!url) {
        completion(serviceFailure(addressError, -1));
        return;
    }
    HttpGet::Options options;
    options.timeoutMs = m_timeoutMs;
    // The callback captures copies of the completion and reader plus the banner pointer, and never
    // this. A transport failure skips the reader entirely.
    m_http.send(*url, options,
                  [completion = std::move(completion), read = std::move(read),
                   banner = m_offlineBanner](const HttpResponse& response) {
                      if (response.isTransportError()) {
                          raiseOfflineBannerIfNeeded(banner, response);
                          completion(transportFailure(response));
                          return;
                      }
                      completion(read(response));
                  });
}

void OnlineDictionarySources::fetchFromAPI(const QString& word, Completion completion)
{
    send(freeDictionaryURL(word), QStringLiteral("Invalid word or URL"), std::move(completion),
         [](const HttpResponse& response) -> Decoded<DictionaryResult> {
             // isHttp guards the status dereference below. Anything that arrived without an HTTP
             // status counts as an invalid response.
             if (!response.isHttp()) {
                 return serviceFailure(QStringLiteral("Invalid response"), -2);
             }
             const int status = *response.status;
             // 404 is checked before the general non-200 case so it gets its own message. Other
             // statuses such as 500 become "API error: 500" with that status as the code.
             if (status == 404) {
                 return serviceFailure(QStringLiteral("Word not found"), 404);
             }
             if (status != 200) {
                 return serviceFailure(QStringLiteral("API error: %1").arg(status), status);
             }
             if (response.body.isEmpty()) {
                 return serviceFailure(QStringLiteral("No data received"), -2);
             }
             Decoded<std::vector<DictionaryResult>> results = DictionaryResult::arrayFromJson(response.body);
             if (!results.ok()) {
                 Log::line(QStringLiteral("DictionaryService: Free dictionary parse error: ") +
                           results.error().message);
                 return decodingFailure();
             }
             if (results.value().empty()) {
                 return serviceFailure(QStringLiteral("No results found"), -3);
             }
             // Only the first entry of the returned array is used; later homographs are ignored.
             const DictionaryResult& first = results.value().front();
             // The size limit is checked before the definitions, so an oversized entry fails as
             // too large even when it has definitions.
             if (!first.isWithinLimits()) {
                 return serviceFailure(HttpGet::tooLargeErrorText(), -2);
             }
             // An entry without a single definition would be cached and shown
             // as a card with only its headword: it is no definition at all.
             const bool defines =
                 std::any_of(first.meanings.cbegin(), first.meanings.cend(),
                             [](const Meaning& meaning) { return !meaning.definitions.empty(); });
             if (!defines) {
                 return serviceFailure(QStringLiteral("Word not found"), 404);
             }
             return first;
         });
}

void OnlineDictionarySources::fetchFromWiktionary(const QString& word, Completion completion)
{
    send(wiktionaryURL(word), QStringLiteral("Invalid word or URL for Wiktionary"), std::move(completion),
         [word](const HttpResponse& response) -> Decoded<DictionaryResult> {
             // Any non-200 reply counts as not found, with the HTTP status as the code, or -1 when
             // there is no status.
             if (!response.isHttp() || *response.status != 200) {
                 return serviceFailure(QStringLiteral("Wiktionary: word/phrase not found"),
                                       response.isHttp() ? *response.status : -1);
             }
             if (response.body.isEmpty()) {
                 return serviceFailure(QStringLiteral("Wiktionary: no data"), -2);
             }
             Decoded<WiktionaryResponse> decoded = WiktionaryResponse::fromJson(response.body);
             if (!decoded.ok()) {
                 Log::line(QStringLiteral("DictionaryService: Wiktionary parse error: ") +
                           decoded.error().message);
                 return decodingFailure();
             }
             const auto& english = decoded.value().en;
             // An absent English section and an empty one both fail with 404.
             if (!english || english->empty()) {
                 return serviceFailure(QStringLiteral("No English definition found on Wiktionary"), 404);
             }
             DictionaryResult result;
             // The result carries the word as requested, with spaces, not the underscored form
             // used in the address.
             result.word = word;
             for (const WiktionaryEntry& entry : *english) {
                 // Entries with no definitions produce no Meaning, so they cannot leave an empty
                 // part-of-speech group.
                 if (entry.definitions.empty()) {
                     continue;
                 }
                 Meaning meaning;
                 meaning.partOfSpeech = entry.partOfSpeech;
                 for (const WiktionaryDefinition& d : entry.definitions) {
                     Definition definition;
                     definition.definition = strippingTags(d.definition);
                     if (d.examples && !d.examples->isEmpty()) {
                         // Only the first example of each definition is kept, with markup removed
                         // just as it is for the definition.
                         definition.example = strippingTags(d.examples->first());
                     }
                     meaning.definitions.push_back(std::move(definition));
                 }
                 result.meanings.push_back(std::move(meaning));
             }
             // Reached when every English entry lacked definitions.
             if (result.meanings.empty()) {
                 return serviceFailure(QStringLiteral("Wiktionary returned no usable definitions"), 404);
             }
             if (!result.isWithinLimits()) {
                 return serviceFailure(HttpGet::tooLargeErrorText(), -2);
             }
             Log::line(QStringLiteral("DictionaryService: ✅ Wiktionary returned ") +
                       QString::number(result.meanings.size()) + QStringLiteral(" meanings for '") + word +
                       QLatin1Char('\''));
             // The page link is set only on success, after the size check, so it never counts
             // toward the limits.
             result.sourceUrls = QStringList{wiktionaryPageLink(word)};
             return result;
         });
}
