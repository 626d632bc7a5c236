#pragma once

#include "models/CaptionCue.h"
#include "utilities/Result.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

// Why captions could not be had. A transport failure (no connection, time-out)
// carries the network client's own text.
struct YouTubeCaptionError
{
    enum class Kind
    {
        fetchFailed,
        invalidURL,
        noCaptions,
        transport
    };
    Kind kind = Kind::fetchFailed;
    QString message; // fetchFailed and transport

    // "No captions available for this video", "Invalid YouTube URL", or the message.
    QString localizedDescription() const;
};

// The cues sorted by start, or why there are none.
using CaptionFetchResult = Result<QList<CaptionCue>, YouTubeCaptionError>;

// Where the Watch tab's captions come from: the video a typed address names,
// and the download of that video's captions. YouTubeCaptionService is the
// app's; tests hand one that answers when they say.
class CaptionSource
{
public:
    using Completion = std::function<void(const CaptionFetchResult& result)>;

    virtual ~CaptionSource() = default;

    // The video ID of a watch address, short link or bare ID; nothing when there is none.
    virtual std::optional<QString> videoID(const QString& text) const = 0;
    // Completes once, later, on the main thread, unless download (the
    // download's own object, which the caller deletes when it no longer
    // wants the answer) is gone first: the transfer then stops.
    virtual void fetch(const QString& videoID, QObject* download, Completion completion) = 0;
};
