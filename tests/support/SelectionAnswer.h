#pragma once

#include "services/input/AccessibilityMonitor.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <memory>

// One live read of the selection, waited for with the event loop running,
// and what the reader looked like the moment its answer came.
struct SelectionAnswer
{
    bool answered = false;
    QString text = QStringLiteral("<no answer>");
    bool restorePending = false; // a clipboard restore was waiting as it answered

    // The answer is kept in shared state: a late one lands there, never on
    // this call's stack, and none comes after the call (its context is gone).
    static SelectionAnswer read(AccessibilityMonitor& reader, int timeoutMs = 30000)
    {
        QObject context;
        auto answer = std::make_shared<SelectionAnswer>();
        reader.getCurrentSelectedText(&context, [answer, reader = &reader](const QString& text) {
            answer->answered = true;
            answer->text = text;
            answer->restorePending = reader->isClipboardRestorePending();
        });
        // Unanswered in time: "answered" stays false and the text says so.
        (void)QTest::qWaitFor([&answer] { return answer->answered; }, timeoutMs);
        return *answer;
    }
};
