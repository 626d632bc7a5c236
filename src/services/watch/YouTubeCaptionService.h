#pragma once

#include "models/CaptionCue.h"
#include "services/watch/CaptionSource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class HttpGet;

// Captions of a video without any programming interface of the site: its
// public watch page, the first caption-track address found in it, and that
// track in its text-element or JSON form. Keeps nothing between calls. The
// app's caption source is one made over its HTTP client.
class YouTubeCaptionService : public CaptionSource
{
public:
    explicit YouTubeCaptionService(const HttpGet& http) : m_http(http) {}

    std::optional<QString> videoID(const QString& text) const override { return extractVideoID(text); }
    void fetch(const QString& videoID, QObject* download, Completion completion) override
    {
        fetchCaptions(m_http, videoID, download, std::move(completion));
    }

    static constexpr int requestTimeoutMs = 60000;
    static const QByteArray& userAgent();

    // Downloads through the client and parses; the completion runs later on
    // the main thread, unless the context is gone by then. Its requests
    // belong to the context: once it is destroyed the transfer stops.
    static void fetchCaptions(const HttpGet& http, const QString& videoID, QObject* context, Completion completion);

    // A bare ID, short link or watch address to the video's ID; an empty
    // "v" counts as none.
    static std::optional<QString> extractVideoID(const QString& reference);
    // The first acceptable caption-track address of a watch page, with its
    // format ensured; nothing means no captions. Only addresses on the site's
    // own hosts are taken.
    static std::optional<QUrl> extractCaptionURL(const QString& page);
    // Adds "fmt=srv3" unless the address names a format already.
    static QUrl ensureTimedtextFormat(const QUrl& url);
    // Every "fmt" item replaced by "fmt=json3" at the end.
    static QUrl json3Url(const QUrl& url);
    // Text elements, else the JSON events form; malformed parts are skipped.
    static QList<CaptionCue> parseCaptionXML(const QString& text);

private:
    const HttpGet& m_http;
};
