#pragma once

#include "services/watch/CaptionSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

// The download of the Watch tab's captions, one at a time. Main thread only.
//
// A download answers late, perhaps after the video changed, or after the
// same video was opened anew: each carries the generation it started in,
// bumped by abandon(), and an answer for another generation is dropped. A
// download no longer wanted is stopped as well: each belongs to an object of
// its own, deleted when another starts or the generation moves on.
//
// The player's page may move its address through many videos in a moment
// (its own script calling history.pushState in a loop): startOnceStill()
// waits until the address has been still for addressSettleMs (on the shared
// Clock) and then says so; each call starts the wait anew.
class WatchCaptionDownload : public QObject
{
    Q_OBJECT

public:
    // The first download of a video shows its failure; a retry happens
    // unasked, in full screen, and shows none.
    enum class Kind
    {
        first,
        retry
    };

    // How long the player's address stays on another video before its
    // captions are downloaded: longer than a page's script takes to move on,
    // short beside the wait for the download itself.
    static constexpr qint64 addressSettleMs = 400;

    // Without a source nothing is ever downloaded.
    explicit WatchCaptionDownload(CaptionSource* source, QObject* parent = nullptr);

    // The video the typed text names, by the source's reading.
    std::optional<QString> videoID(const QString& text) const;
    // Stops the download under way (and the wait) and starts this one.
    void start(const QString& videoID, Kind kind);
    // A new generation: the download under way stops, the wait ends, and
    // answers still on their way are dropped.
    void abandon();
    // The address moved: addressSettled() once it has been still long enough.
    void startOnceStill();

signals:
    void addressSettled();
    // An answer of the current generation, for the video it was asked for.
    void answered(const QString& videoID, WatchCaptionDownload::Kind kind, const CaptionFetchResult& result);

private:
    void stillTimerFired();
    // The download under way is not wanted any more: it stops and answers nothing.
    void cancel();

    CaptionSource* m_source;
    quint64 m_generation = 0;
    QPointer<QObject> m_download;
    QTimer m_settle;
    qint64 m_addressMovedAtMs = 0;
};
