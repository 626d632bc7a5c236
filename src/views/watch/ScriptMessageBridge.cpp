/*
 * Implements the bridge's filter and per-name throttle: postText checks the name, its length limit
 * and the gate, then delivers at once or leaves the body as that name's newest pending one and
 * arms a single-shot timer for the earliest due body. Delivery parses the text, emits
 * messageReceived and restarts the name's interval from when the handlers returned. deliverDue
 * hands over whatever is due and re-arms the timer.
 */
#include "views/watch/ScriptMessageBridge.h"

#include "utilities/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include <algorithm>
#include <optional>

namespace {
// A body of any JSON kind, as its own text: read inside an array, which must
// hold that one value and nothing else.
std::optional<QJsonValue> parsed(const QString& body)
{
    // The brackets let fromJson, which reads only an array or object at the top, take a bare
    // value: "42" is read as [42]. The size check refuses "1,2", which would parse as two
    // elements.
    QByteArray text;
    text.reserve(body.size() + 2);
    text.append('[');
    text.append(body.toUtf8());
    text.append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        return std::nullopt;
    }
    return document.array().first();
}
} // namespace

ScriptMessageBridge::ScriptMessageBridge(const QStringList& names, QObject* parent)
    : QObject(parent), m_names(names)
{
    // Every name gets a limit and a throttle here, and names never change afterwards, so a name
    // found among the limits always has a throttle too.
    for (const QString& name : names) {
        m_maxBodyChars.insert(name, defaultMaxBodyChars);
        m_throttles.insert(name, NewestPerInterval<QString>(frameMs));
    }
    m_dueTimer.setSingleShot(true);
    connect(&m_dueTimer, &QTimer::timeout, this, &ScriptMessageBridge::deliverDue);
}

void ScriptMessageBridge::setMaxBodyChars(const QString& name, qsizetype chars)
{
    if (m_maxBodyChars.contains(name)) {
        // A name not given at construction gets no limit, so this cannot make the bridge accept
        // it.
        m_maxBodyChars.insert(name, chars);
    }
}

bool ScriptMessageBridge::post(const QString& name, const QJsonValue& body)
{
    // The value is written inside an array, since QJsonDocument holds only arrays or objects, and
    // the brackets are cut off: "hi" becomes ["hi"], then "\"hi\"".
    const QByteArray array = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
    return postText(name, QString::fromUtf8(array.mid(1, array.size() - 2)));
}

bool ScriptMessageBridge::postText(const QString& name, const QString& body)
{
    const auto limit = m_maxBodyChars.constFind(name);
    if (limit == m_maxBodyChars.cend() || body.size() > *limit || !open()) {
        return false;
    }
    auto throttle = m_throttles.find(name);
    // offer hands the body back when the name's quiet frame is over; otherwise it keeps it as the
    // newest pending body.
    if (std::optional<QString> now = throttle->offer(body, Clock::shared().monotonicMs())) {
        deliver(name, *now);
        return true;
    }
    scheduleDue();
    // Held counts as taken: the page's end may send this name again, and its next body replaces
    // this one.
    return true;
}

bool ScriptMessageBridge::deliver(const QString& name, const QString& body)
{
    // A handler of the signal may delete the bridge; the guard is checked before any member is
    // touched.
    const QPointer<ScriptMessageBridge> self(this);
    if (const std::optional<QJsonValue> value = parsed(body)) {
        emit messageReceived(name, *value);
    }
    if (!self) {
        return false;
    }
    // Restarted after the signal, so the frame counts from the end of the handlers' work, even
    // when the body was not valid JSON.
    m_throttles.find(name)->restartAt(Clock::shared().monotonicMs());
    return true;
}

void ScriptMessageBridge::deliverDue()
{
    const qint64 now = Clock::shared().monotonicMs();
    for (const QString& name : std::as_const(m_names)) {
        auto throttle = m_throttles.find(name);
        if (std::optional<QString> body = throttle->takeDue(now)) {
            // The page may have left the site while its message waited.
            if (open() && !deliver(name, *body)) {
                return;
            }
        }
    }
    scheduleDue();
}

void ScriptMessageBridge::scheduleDue()
{
    std::optional<qint64> next;
    for (const NewestPerInterval<QString>& throttle : std::as_const(m_throttles)) {
        if (const std::optional<qint64> due = throttle.dueAtMs()) {
            next = next ? std::min(*next, *due) : *due;
        }
    }
    if (!next) {
        m_dueTimer.stop();
        return;
    }
    // Waits at least 1 ms and at most a frame: a body due 40 ms ahead waits 16 ms, then the timer
    // re-checks; an overdue one waits 1 ms.
    const qint64 wait = std::clamp<qint64>(*next - Clock::shared().monotonicMs(), 1, frameMs);
    // The timer is restarted only to fire sooner, so an earlier arming is never pushed back.
    if (!m_dueTimer.isActive() || m_dueTimer.remainingTime() > wait) {
        m_dueTimer.start(int(wait));
    }
}

bool ScriptMessageBridge::pageShows(const QWebEnginePage* page, const std::function<bool(const QUrl&)>& rule)
{
    if (!page) {
        return false;
    }
    return rule(page->url()) && rule(page->history()->currentItem().url());
}
