#pragma once

#include "OwnProcessEar.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QWidget>

// What a reader listening to this process (OwnProcessEar with
// atspi-events.py) heard of it up to now: the process tells a mark of its
// own last, and the reader hears its events in the order they were told, so
// all that came before the mark has been heard once the mark is. And the
// words a reader makes of what it heard.
class HeardSoFar
{
public:
    HeardSoFar() { m_mark.setAccessibleName(QStringLiteral("reader mark")); }

    QList<QJsonObject> upToNow(OwnProcessEar& reader)
    {
        // Whatever this process still has to tell goes out first.
        QCoreApplication::processEvents();
        const QString mark = QStringLiteral("mark %1").arg(++m_marks);
        m_mark.setAccessibleDescription(mark);
        QList<QJsonObject> heard =
            reader.until([&mark](const QJsonObject& event) { return isMark(event, mark); });
        if (!heard.isEmpty() && isMark(heard.last(), mark)) {
            heard.removeLast();
        } else {
            heard.append(QJsonObject{{"type", "the mark was never heard"}});
        }
        return heard;
    }

    // A notification coming into sight: what a reader speaks wherever its focus is.
    static bool isNotice(const QJsonObject& event)
    {
        return event.value("type").toString() == "object:state-changed:showing" &&
               event.value("detail1").toInt() == 1 && event.value("role").toString() == "notification";
    }

    // The words of each notification heard, in order.
    static QStringList notices(const QList<QJsonObject>& heard)
    {
        QStringList words;
        for (const QJsonObject& event : heard) {
            if (isNotice(event)) {
                words << event.value("name").toString();
            }
        }
        return words;
    }

    // Every event, a line each, for a failure's message.
    static QString describe(const QList<QJsonObject>& heard)
    {
        QStringList lines;
        for (const QJsonObject& event : heard) {
            lines << QStringLiteral("%1(%2) [%3] \"%4\"")
                         .arg(event.value("type").toString())
                         .arg(event.value("detail1").toInt())
                         .arg(event.value("role").toString(), event.value("name").toString());
        }
        return lines.join(QLatin1Char('\n'));
    }

    // What a reader hears of a focus line of atspi-focus.py: "role: name",
    // or "(gone)" for an object it could no longer read.
    static QString said(const QJsonObject& focus)
    {
        return focus.value("there").toBool()
                   ? focus.value("role").toString() + QStringLiteral(": ") + focus.value("name").toString()
                   : QStringLiteral("(gone)");
    }

    static QStringList said(const QList<QJsonObject>& heard)
    {
        QStringList found;
        for (const QJsonObject& focus : heard) {
            found << said(focus);
        }
        return found;
    }

private:
    static bool isMark(const QJsonObject& event, const QString& mark)
    {
        return event.value("type").toString() == "object:property-change:accessible-description" &&
               event.value("description").toString() == mark;
    }

    QWidget m_mark;
    int m_marks = 0;
};
