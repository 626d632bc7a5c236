#pragma once

#include "AtspiReader.h"
#include "TestBuildPaths.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <optional>

// A screen reader's ear on another process: the events a reader speaks from
// (names, descriptions, selections, showing, selected, checked and focus
// changes), in the order the AT-SPI bus tells them, read by the bus's Python
// client (atspi-events.py) in a child process, which first gives the
// keyboard focus to one object of the process, as a reader's command does.
class AtspiEventListener
{
public:
    struct Heard
    {
        QString type;
        QString role;
        QString name;
        int detail = 0;

        // The object took the keyboard focus.
        bool isFocus(const QString& r, const QString& n) const
        {
            return type == QLatin1String("object:state-changed:focused") && detail == 1 && role == r &&
                   name == n;
        }
        bool isFocus() const { return type == QLatin1String("object:state-changed:focused") && detail == 1; }
        // A notification came into sight: what a reader speaks wherever the focus is.
        bool isNotice() const
        {
            return type == QLatin1String("object:state-changed:showing") && detail == 1 &&
                   role == QLatin1String("notification");
        }
        QString describe() const
        {
            return QStringLiteral("%1(%2) [%3] \"%4\"").arg(type).arg(detail).arg(role, name);
        }
    };

    ~AtspiEventListener()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Gives the showing object so named and of that role the focus and
    // listens from then on; false when the process shows no such object.
    bool start(qint64 pid, const QString& name, const QString& role)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(AtspiReader::python(),
                        {QStringLiteral(QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-events.py"),
                         QString::number(pid), name, role});
        QDeadlineTimer deadline(120000);
        while (!m_process.canReadLine() && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
        }
        m_started = QJsonDocument::fromJson(m_process.readLine()).object();
        return m_started.value("ready").toBool();
    }

    // What was heard since the last call, up to and with the first event
    // last holds of; nothing when that never came within a minute.
    std::optional<QList<Heard>> until(const std::function<bool(const Heard&)>& last)
    {
        QList<Heard> found;
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(m_process.readLine().trimmed()).object();
                if (line.isEmpty()) {
                    continue;
                }
                const Heard heard{line.value("type").toString(), line.value("role").toString(),
                                  line.value("name").toString(), line.value("detail1").toInt()};
                found << heard;
                // The moves and changes of state, not the names and
                // descriptions a change of content brings by the dozen.
                if (!heard.type.startsWith(QLatin1String("object:property-change"))) {
                    m_heard << heard.describe();
                }
                if (last(heard)) {
                    return found;
                }
            }
            m_process.waitForReadyRead(200);
        }
        return std::nullopt;
    }

    // Everything heard so far but names and descriptions, for a failure's message.
    QString heard() const { return m_heard.join(QStringLiteral("\n")); }

    // How the start went, for a failure's message: whether the object was
    // found and took the focus request, then everything heard since.
    QString story() const
    {
        QString start;
        if (m_started.isEmpty()) {
            start = QStringLiteral("the reader never said it listened");
        } else if (!m_started.value("ready").toBool()) {
            start = QStringLiteral("the reader found no such showing object");
        } else {
            start = m_started.value("focused").toBool()
                        ? QStringLiteral("the object took the focus request")
                        : QStringLiteral("the object refused the focus request");
        }
        return start + QStringLiteral("; heard:\n") + heard();
    }

private:
    QProcess m_process;
    QJsonObject m_started;
    QStringList m_heard;
};
