#pragma once

#include <QFlags>
#include <QMetaType>
#include <QPoint>
#include <QtGlobal>

// One global keyboard or mouse event seen in another application. Types and
// mask bits follow the desktop event classes the gesture rules are written
// against (a modifier key going down or up is a "flags changed" event).
enum class InputEventType
{
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    otherMouseDown = 25,
    otherMouseUp = 26,
};

namespace InputEventMask {
inline constexpr quint32 of(InputEventType type)
{
    return quint32(1) << int(type);
}
inline constexpr quint32 leftMouseDown = of(InputEventType::leftMouseDown);
inline constexpr quint32 leftMouseUp = of(InputEventType::leftMouseUp);
inline constexpr quint32 rightMouseDown = of(InputEventType::rightMouseDown);
inline constexpr quint32 keyDown = of(InputEventType::keyDown);
inline constexpr quint32 keyUp = of(InputEventType::keyUp);
inline constexpr quint32 flagsChanged = of(InputEventType::flagsChanged);
} // namespace InputEventMask

// Alt stands for the gesture rules' Option key and Super for their Command key.
// Lock and Num Lock are never reported.
enum class ModifierFlag
{
    shift = 0x1,
    control = 0x2,
    alt = 0x4,
    super = 0x8,
};
Q_DECLARE_FLAGS(ModifierFlags, ModifierFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModifierFlags)

struct InputEvent
{
    InputEventType type = InputEventType::keyDown;
    // For key and button events the modifiers held during the event; for a
    // flags-changed event the modifiers held once the change took effect.
    ModifierFlags modifiers;
    QPoint rootPosition;
    // X server time in milliseconds (wraps after ~49 days).
    quint32 serverTimeMs = 0;
    quint32 keysym = 0; // key events only
    int button = 0;     // mouse events only: 1 left, 2 middle, 3 right, 8+ extra

    bool isMouse() const
    {
        return type == InputEventType::leftMouseDown || type == InputEventType::leftMouseUp ||
               type == InputEventType::rightMouseDown || type == InputEventType::rightMouseUp ||
               type == InputEventType::otherMouseDown || type == InputEventType::otherMouseUp;
    }
};
Q_DECLARE_METATYPE(InputEvent)
