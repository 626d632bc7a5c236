#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>

// The accessibility bus's own Python client (pyatspi), which the tests run in
// a child process to read the bus as a screen reader does.
namespace AtspiReader {

// Debian's python3, where python3-pyatspi puts its module (a python3
// earlier on the path may be another one).
inline QString python()
{
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// Whether that python3 reads the bus.
inline bool available()
{
    QProcess probe;
    probe.start(python(), {"-c", "import pyatspi"});
    return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

inline constexpr char missing[] =
    "python3-pyatspi and at-spi2-core (scripts/install-deps.sh) are needed to read the accessibility bus";

} // namespace AtspiReader
