#include "services/input/DoubleTapRecognizer.h"

void DoubleTapRecognizer::reset()
{
    m_lastTapMs.reset();
    m_altWasPartOfCombo = false;
}

std::optional<quint32> DoubleTapRecognizer::handle(const InputEvent& event)
{
    const ModifierFlags others = ModifierFlag::shift | ModifierFlag::control | ModifierFlag::super;
    if (event.type == InputEventType::keyDown) {
        if (event.modifiers & ModifierFlag::alt) {
            m_altWasPartOfCombo = true;
        }
        return std::nullopt;
    }
    if (event.type != InputEventType::flagsChanged) {
        return std::nullopt;
    }
    if (event.modifiers & others) {
        m_altWasPartOfCombo = true;
        return std::nullopt;
    }
    if (event.modifiers & ModifierFlag::alt) {
        m_altWasPartOfCombo = false; // an Alt press begins
        return std::nullopt;
    }
    if (m_altWasPartOfCombo) {
        m_altWasPartOfCombo = false;
        return std::nullopt;
    }
    // A clean tap. Unsigned subtraction survives the server clock wrapping.
    const quint32 now = event.serverTimeMs;
    if (m_lastTapMs && quint32(now - *m_lastTapMs) < thresholdMs) {
        const quint32 interval = now - *m_lastTapMs;
        m_lastTapMs.reset();
        return interval;
    }
    m_lastTapMs = now;
    return std::nullopt;
}
