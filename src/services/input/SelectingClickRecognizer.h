#pragma once

#include "platform/InputEvent.h"

#include <optional>

// Whether a left mouse-up in another application can have selected text: the
// press and the release apart (a drag), the second or third click of a quick
// series at one spot (a double click selects a word, a triple one a line), or
// Shift held (it extends a selection). A plain click selects nothing; neither
// does a release whose press was not seen. Timed by the events' own server
// times, so a busy main thread that delivers them late does not stretch a
// series.
class SelectingClickRecognizer
{
public:
    // A press this soon after the one before, this close to it, continues a series.
    static constexpr quint32 multiClickMs = 500;
    static constexpr int multiClickDistance = 5;
    // Press and release this far apart (either way, in pixels) make a drag.
    static constexpr int dragDistance = 3;

    // Feed every left press and release; the answer is for releases (a
    // press answers false).
    bool handle(const InputEvent& event);
    void reset();

private:
    struct Press
    {
        quint32 timeMs = 0;
        QPoint at;
    };
    std::optional<Press> m_press;     // the press of the click under way
    std::optional<Press> m_lastPress; // the press before, for a series
    int m_clickCount = 0;
};
