#pragma once

#include "models/CaptionCue.h"

#include <QList>
#include <QPointF>
#include <QString>

class WatchLearner;

// When a caption line brings up the automatic word card: only in full
// screen with the cards switched on and the player alive, once for each line
// (a line is known by its signature), for the line's first word worth
// learning; a line without one takes the card away. Holds no widget and
// emits nothing: the session acts on what it answers.
class WatchAutoCardRule
{
public:
    // Where an automatic card for a caption line points: the video area's bottom right.
    static constexpr QPointF captionAnchor{0.98, 0.98};

    struct Verdict
    {
        enum class Card
        {
            unchanged,
            withdrawn,
            wanted
        };
        Card card = Card::unchanged;
        QString word; // wanted
    };

    // What the line's current state is, at a time report.
    struct Playback
    {
        const QList<CaptionCue>* captions = nullptr;
        double time = 0;
        bool playerStopped = false;
        // The player's page is on the site and plays a video: its time counts.
        bool playerPlays = true;
    };

    WatchAutoCardRule(bool isWindowFullScreen, bool enabled);

    void setWindowFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isWindowFullScreen() const { return m_fullScreen; }
    bool enabled() const { return m_enabled; }
    // Cards may come at all: full screen with the cards on.
    bool allowsCards() const { return m_fullScreen && m_enabled; }

    // The line of the last card is forgotten: the same line brings it again.
    void forgetLine() { m_lastCueSignature.clear(); }
    const QString& lastCueSignature() const { return m_lastCueSignature; }

    // Run on every time report.
    Verdict timeReported(const Playback& playback, const WatchLearner& learner);

private:
    bool m_fullScreen;
    bool m_enabled;
    QString m_lastCueSignature;
};
