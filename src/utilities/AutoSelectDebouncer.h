#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The automatic gesture's timing and repeat rule: one check 0.25 s after the
// last of a burst of mouse-ups, and a text is handed on only when it differs
// from the last one handed on (that memory survives gesture changes).
class AutoSelectDebouncer
{
public:
    static constexpr qint64 delayMs = 250;

    void mouseUp(qint64 nowMs);
    void cancel();
    bool isPending() const { return m_dueMs.has_value(); }
    // Milliseconds until the check is due (0 when due or overdue).
    qint64 remainingMs(qint64 nowMs) const;
    // True, once, when the check is due.
    bool takeDue(qint64 nowMs);

    // Whether a cleaned selection should be looked up; remembers it if so.
    bool acceptText(const QString& cleaned);
    QString lastAutoLookupText() const { return m_lastAutoLookupText; }

private:
    std::optional<qint64> m_dueMs;
    QString m_lastAutoLookupText;
};
