#pragma once

#include "AtspiReader.h"
#include "TestBuildPaths.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <optional>
#include <utility>

// A screen reader's ear on this very process, on the AT-SPI bus: one of the
// bus's Python readers (tests/support/atspi-events.py or atspi-focus.py) in a
// child process, each of its lines one thing heard. The reader's questions
// are answered by this process's event loop, which turns while the test
// waits for its lines.
class OwnProcessEar
{
public:
    ~OwnProcessEar()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Starts the reader (a script of tests/support) on this process with the
    // arguments after the process id, and waits for its first line to say
    // readyKey and for this process to send it events: it hears from then
    // on. Until this process is on the bus the reader finds nothing and is
    // started again; false when it never listened.
    bool start(const QString& script, const QStringList& arguments, const QString& readyKey)
    {
        QDeadlineTimer deadline(180000);
        do {
            if (m_process.state() != QProcess::NotRunning) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.start(AtspiReader::python(),
                            QStringList{QStringLiteral(QUILLOMARCH_SOURCE_DIR "/tests/support/") + script,
                                        QString::number(QCoreApplication::applicationPid())} +
                                arguments);
            m_first = {};
            (void)QTest::qWaitFor(
                [&] {
                    if (std::optional<QJsonObject> line = nextLine()) {
                        m_first = *line;
                        return true;
                    }
                    return m_process.state() == QProcess::NotRunning;
                },
                int(deadline.remainingTime()));
            if (m_first.value(readyKey).toBool()) {
                return reachesThisProcess(int(deadline.remainingTime()));
            }
            QTest::qWait(200);
        } while (!deadline.hasExpired());
        return false;
    }

    // The reader's first line, which said it listens (and what it found).
    QJsonObject first() const { return m_first; }

    // What was heard since the last call up to and with the first line that
    // matches; all that was heard, without it, when none came in time.
    QList<QJsonObject> until(const std::function<bool(const QJsonObject&)>& match, int timeoutMs = 60000)
    {
        QList<QJsonObject> heard;
        for (const QJsonObject& early : std::exchange(m_early, {})) {
            heard << early;
            if (match(early)) {
                return heard;
            }
        }
        (void)QTest::qWaitFor(
            [&] {
                while (std::optional<QJsonObject> line = nextLine()) {
                    if (line->contains(QLatin1String("probe"))) {
                        continue;
                    }
                    heard << *line;
                    if (match(*line)) {
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return heard;
    }

private:
    // The reader's next line that says something, when one has come.
    std::optional<QJsonObject> nextLine()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (!line.isEmpty()) {
                return QJsonDocument::fromJson(line).object();
            }
        }
        return std::nullopt;
    }

    // Qt learns of a reader's listeners from the bus's registry, by a signal
    // that can reach it after the reader has said it listens, and sends
    // nothing before. A probe (an object that never shows, told as showing)
    // is sent until the reader hears it; what the reader heard before it is
    // kept for the first until().
    bool reachesThisProcess(int timeoutMs)
    {
        m_probe.setAccessibleName(QStringLiteral("reader probe"));
        QDeadlineTimer nextProbe;
        return QTest::qWaitFor(
                   [&] {
                       while (std::optional<QJsonObject> line = nextLine()) {
                           if (line->contains(QLatin1String("probe"))) {
                               return true;
                           }
                           m_early << *line;
                       }
                       if (nextProbe.hasExpired()) {
                           QAccessibleEvent shown(&m_probe, QAccessible::ObjectShow);
                           QAccessible::updateAccessibility(&shown);
                           nextProbe.setRemainingTime(200);
                       }
                       return m_process.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               m_process.state() != QProcess::NotRunning;
    }

    QProcess m_process;
    QWidget m_probe;
    QJsonObject m_first;
    QList<QJsonObject> m_early;
};
