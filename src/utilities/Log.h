#pragma once

#include <QString>

#include <functional>

// One place for the app's diagnostic lines: plain UTF-8 lines on standard
// output, each written whole and flushed, so interleaved threads never split a
// line and a crash never loses the last one. Tests add a sink to read them.
class Log
{
public:
    using Sink = std::function<void(const QString& line)>;

    static void line(const QString& text);

    // Returns an id for removeSink. Sinks run on the thread that logs.
    static int addSink(Sink sink);
    // Once it returns the sink is never called again, and no call of it is
    // under way on another thread, so what it uses may go. A sink may remove
    // itself, or another sink, from inside its own call; the calls on the
    // caller's own stack then end after it returns.
    static void removeSink(int id);

    // When the user asked for it, selected text may be printed; otherwise only
    // its length, since the selection can hold anything (passwords included).
    static QString redactedSelection(const QString& text);
};
