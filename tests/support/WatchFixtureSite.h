#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A stand-in for the video site on 127.0.0.1: a browse page with video
// links, and watch pages with the player structure the injected scripts
// target (a video playing a silent WAV, an empty caption line, the captions
// and full-screen buttons, and a link to the next video "next0000001"),
// served under a Trusted Types policy. The video
// "errorvideo1" gets the site's error screen instead; "hanging0001" has an
// image that never arrives, so its page never finishes loading; "redirect001"
// sends the player on to another page by script. Every watch page names a
// caption track of its own video, /api/timedtext?v=<ID>, whose one line,
// "captions of <ID>", lasts ten minutes. Points the video-site settings at
// itself (domain "127.0.0.1", short links "short.test").
class WatchFixtureSite
{
public:
    static constexpr const char* errorVideoID = "errorvideo1";
    static constexpr const char* hangingVideoID = "hanging0001";
    static constexpr const char* redirectVideoID = "redirect001";
    static constexpr const char* shortLinkHost = "short.test";
    static constexpr const char* nextVideoID = "next0000001";
    // A watch page whose player element has the site's option interface
    // (getOption, setOption), recording its calls in window.qmOptionCalls.
    static constexpr const char* optionsVideoID = "options0001";
    // A watch page whose own script, first thing in its head, opens the web
    // channel itself and tries to replace the message handlers.
    static constexpr const char* channelThiefVideoID = "thief000001";
    // A watch page holding a frame of "/player-frame", which a test routes
    // (to another host's page); window.qmLeaving turns true when the page is
    // about to be left.
    static constexpr const char* framedVideoID = "framed00001";

    WatchFixtureSite();

    LoopbackHttpServer& server() { return m_server; }
    // Requests for the watch page so far.
    int watchRequestCount() const;
    // The videos whose caption tracks were asked for, in order.
    QStringList captionDownloads() const;
    static QString captionLine(const QString& videoID);

    static QByteArray silentWav(int seconds);
    static QByteArray browsePage();
    static QByteArray watchPage(bool error, bool thief = false);

private:
    LoopbackHttpServer m_server;
};
