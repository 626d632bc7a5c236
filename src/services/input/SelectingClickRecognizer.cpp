/*
 * Counts a quick series of left presses at one spot and answers, at each release, whether it ended
 * a drag, the second or a later click of a series, or a Shift click; m_press holds only the press
 * awaiting its release, while m_lastPress outlives it to judge the next press.
 */
#include "services/input/SelectingClickRecognizer.h"

#include <cstdlib>

void SelectingClickRecognizer::reset()
{
    m_press.reset();
    m_lastPress.reset();
    m_clickCount = 0;
}

bool SelectingClickRecognizer::handle(const InputEvent& event)
{
    if (event.type == InputEventType::leftMouseDown) {
        const Press press{event.serverTimeMs, event.rootPosition};
        // Unsigned subtraction survives the server clock wrapping.
        const bool continues = m_lastPress && quint32(press.timeMs - m_lastPress->timeMs) < multiClickMs &&
                               std::abs(press.at.x() - m_lastPress->at.x()) <= multiClickDistance &&
                               std::abs(press.at.y() - m_lastPress->at.y()) <= multiClickDistance;
        // A press that comes too late or too far away, or the first one seen, restarts the count
        // at 1; presses 300 ms and 2 px apart make a count of 2.
        m_clickCount = continues ? m_clickCount + 1 : 1;
        m_press = press;
        m_lastPress = press;
        return false;
    }
    if (event.type != InputEventType::leftMouseUp) {
        return false;
    }
    if (!m_press) {
        return false;
    }
    const Press press = *m_press;
    m_press.reset();
    // A move of 3 px on either axis is a drag: a press at (0,0) released at (3,0) drags, at (2,2)
    // does not.
    const bool dragged = std::abs(event.rootPosition.x() - press.at.x()) >= dragDistance ||
                         std::abs(event.rootPosition.y() - press.at.y()) >= dragDistance;
    if (dragged) {
        // A drag ends a series: the next press starts a new one.
        m_lastPress.reset();
        m_clickCount = 0;
        return true;
    }
    return m_clickCount >= 2 || (event.modifiers & ModifierFlag::shift);
}
