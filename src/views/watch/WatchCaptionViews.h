#pragma once

#include <QtGlobal>

class QLabel;
class QWidget;
class WatchSession;
class WatchVideoArea;

// What the Watch tab shows of the session's captions: the row above the
// video saying why they could not be had, and over the video the subtitle
// line with the current cue, or the pill while they load. It draws from the
// session when the tab says so and keeps only what the line was drawn for.
class WatchCaptionViews
{
public:
    // The session and the area outlive this object; the error row is the caller's to place.
    WatchCaptionViews(const WatchSession& session, WatchVideoArea& area);

    QWidget* errorRow() const { return m_errorRow; }

    void showError();
    // The player reports the time four times a second: the line is redrawn
    // only when the cue, the known words or the level changed, or when forced.
    void showCue(bool force = false);

private:
    const WatchSession& m_session;
    WatchVideoArea& m_area;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;

    // What the subtitle line shows now: the cue, the known words and the level it was drawn for.
    int m_barCue = -2;
    quint64 m_barKnownGeneration = 0;
    int m_barLearnerOrdinal = 0;
};
