#pragma once

#include "platform/InputEvent.h"

#include <array>
#include <optional>

// Turns the raw device events of the X RECORD stream into the events the
// gesture rules expect. It keeps its own record of which modifier keys are
// down instead of trusting the events' state field, so a modifier change is
// reported once, with the modifiers held after it, exactly as a desktop
// "flags changed" event is.
class X11InputTranslator
{
public:
    enum class RawType
    {
        keyPress,
        keyRelease,
        buttonPress,
        buttonRelease,
    };

    // keysymOf maps each key code (0..255) to its unshifted keysym.
    explicit X11InputTranslator(const std::array<quint32, 256>& keysymOf = {});

    // Marks keys already held when recording starts.
    void setHeldKeys(const std::array<bool, 256>& held);

    std::optional<InputEvent> translate(RawType type, int detail, quint32 serverTimeMs, QPoint root);

    // The modifier a keysym stands for; no value for keys that are not
    // modifiers. Lock, Num Lock and the level-3 shift are "ignored" keys.
    static std::optional<ModifierFlag> modifierOf(quint32 keysym);
    static bool isIgnoredKey(quint32 keysym);

    ModifierFlags heldModifiers() const;

private:
    std::array<quint32, 256> m_keysymOf;
    std::array<bool, 256> m_modifierDown{};
};
