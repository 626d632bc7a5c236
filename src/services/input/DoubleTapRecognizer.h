#pragma once

#include "platform/InputEvent.h"

#include <optional>

// Two clean Alt taps less than 0.4 s apart, timed by the events' own server
// times (a busy main thread that delivers them late does not stretch the
// interval). A release that ends Alt combined with another key or modifier is
// not a tap; keys typed without Alt between two taps do not cancel the pair.
class DoubleTapRecognizer
{
public:
    static constexpr quint32 thresholdMs = 400;

    // The interval in milliseconds when this event completes a double tap.
    std::optional<quint32> handle(const InputEvent& event);
    void reset();

private:
    std::optional<quint32> m_lastTapMs;
    bool m_altWasPartOfCombo = false;
};
