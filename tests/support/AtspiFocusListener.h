#pragma once

#include "AtspiReader.h"
#include "TestBuildPaths.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <optional>

// A screen reader's ear on one process's keyboard focus: each object that
// takes it, in the order the AT-SPI bus tells, read by the bus's Python
// client (atspi-focus.py) in a child process.
class AtspiFocusListener
{
public:
    // One object that took the focus, as it was when the listener asked.
    struct Heard
    {
        QString role;
        QString name;
        QStringList states;
        bool there = false; // false: gone before it could be read

        bool is(const QString& r, const QString& n) const { return role == r && name == n; }
        QString describe() const { return there ? QStringLiteral("%1: %2").arg(role, name) : QStringLiteral("(gone)"); }
    };

    ~AtspiFocusListener()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Once the process has heard of the listener, so every change from
    // then on reaches it; false when the process is not on the bus.
    bool start(qint64 pid)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(AtspiReader::python(),
                        {QStringLiteral(QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-focus.py"), QString::number(pid)});
        QDeadlineTimer deadline(120000);
        while (!m_process.canReadLine() && !deadline.hasExpired()) {
            m_process.waitForReadyRead(200);
        }
        return QJsonDocument::fromJson(m_process.readLine()).object().value("listening").toBool();
    }

    // What was heard since the last call, up to and with the first object
    // last holds of; nothing when that never came within a minute.
    std::optional<QList<Heard>> until(const std::function<bool(const Heard&)>& last)
    {
        QList<Heard> found;
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QByteArray text = m_process.readLine().trimmed();
                if (text.isEmpty()) {
                    continue;
                }
                const QJsonObject line = QJsonDocument::fromJson(text).object();
                Heard heard{line.value("role").toString(), line.value("name").toString(), {},
                            line.value("there").toBool()};
                for (const QJsonValue& state : line.value("states").toArray()) {
                    heard.states << state.toString();
                }
                found << heard;
                m_heard << heard.describe();
                if (last(heard)) {
                    return found;
                }
            }
            m_process.waitForReadyRead(200);
        }
        return std::nullopt;
    }

    // Everything heard so far, for a failure's message.
    QString heard() const { return m_heard.join(QStringLiteral(" > ")); }

private:
    QProcess m_process;
    QStringList m_heard;
};
