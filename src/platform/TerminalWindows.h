#pragma once

#include <QString>

// A terminal reads Ctrl+C as "interrupt the running program", never as copy,
// so the copy command is never sent to one. Terminals publish their selection
// as PRIMARY, which the direct read already takes.
namespace TerminalWindows {
bool isTerminalClass(const QString& windowClass);
}
