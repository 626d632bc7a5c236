#pragma once

#include "models/DictionaryResult.h"
#include "services/network/HttpGet.h"
#include "utilities/Decoded.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class OfflineBannerCoordinator;

// The free dictionary service and Wiktionary's definition endpoint. Neither
// caches, falls back or changes the word it is given. A connectivity failure
// also asks for the offline banner, on the main thread, before the completion.
class OnlineDictionarySources
{
public:
    using Completion = std::function<void(Decoded<DictionaryResult>)>;

    // The client and the banner (none: nobody is told) outlive the sources.
    explicit OnlineDictionarySources(const HttpGet& http, OfflineBannerCoordinator* offlineBanner = nullptr)
        : m_http(http), m_offlineBanner(offlineBanner)
    {
    }

    // Completes later on the main thread, or at once when no address can be formed.
    void fetchFromAPI(const QString& word, Completion completion);
    void fetchFromWiktionary(const QString& word, Completion completion);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    static std::optional<QUrl> freeDictionaryURL(const QString& word);
    static std::optional<QUrl> wiktionaryURL(const QString& word);
    // The page link put into results; never requested, so left unencoded.
    static QString wiktionaryPageLink(const QString& word);
    // RFC 3986 path characters stay, everything else (also "/", which would
    // name another resource) becomes %XX per UTF-8 byte. Nothing for text
    // that is not valid UTF-16.
    static std::optional<QByteArray> pathEncoded(const QString& text);
    static QString strippingTags(const QString& html);

    static QString offlineBannerMessage();
    // What a failure says when a service's answer arrived but does not read
    // as what it should be; the reader's own words go to the log.
    static QString unreadableAnswerText();

private:
    // Reads an answer that arrived over HTTP (or one that is not HTTP).
    using ReplyReader = std::function<Decoded<DictionaryResult>(const HttpResponse&)>;
    // Fails with code -1 at once without an address; a transport failure
    // completes as such (and may raise the banner); anything else is read.
    void send(const std::optional<QUrl>& url, const QString& addressError, Completion completion,
              ReplyReader read) const;

    static void raiseOfflineBannerIfNeeded(OfflineBannerCoordinator* banner, const HttpResponse& response);
    static Decoded<DictionaryResult> transportFailure(const HttpResponse& response);
    static Decoded<DictionaryResult> serviceFailure(const QString& description, int code);
    static Decoded<DictionaryResult> decodingFailure();

    const HttpGet& m_http;
    OfflineBannerCoordinator* m_offlineBanner = nullptr;
    int m_timeoutMs = HttpGet::defaultTimeoutMs;
};
