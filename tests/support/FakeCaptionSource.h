#pragma once

#include "services/watch/CaptionSource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

// Caption downloads for a test. A video's ID is what videoIDOf reads, else
// what follows "id:". Each download waits in requests for the test to
// answer it, unless answer is set: the download is then handed there.
class FakeCaptionSource : public CaptionSource
{
public:
    using VideoIDOf = std::function<std::optional<QString>(const QString& text)>;
    using Answer = std::function<void(const QString& videoID, QObject* download, Completion completion)>;

    struct Request
    {
        QString videoID;
        Completion completion;
        // Gone once the asker stopped the download.
        QPointer<QObject> download;
    };

    std::optional<QString> videoID(const QString& text) const override
    {
        if (videoIDOf)
            return videoIDOf(text);
        if (text.startsWith(QStringLiteral("id:")))
            return text.mid(3);
        return std::nullopt;
    }

    void fetch(const QString& videoID, QObject* download, Completion completion) override
    {
        asked << videoID;
        if (answer)
            answer(videoID, download, std::move(completion));
        else
            requests.append({videoID, std::move(completion), download});
    }

    VideoIDOf videoIDOf;
    Answer answer;
    // Every video asked for, in order.
    QStringList asked;
    QList<Request> requests;
};
