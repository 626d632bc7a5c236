#pragma once

#include "utilities/NewestPerInterval.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class QUrl;
class QWebEnginePage;

// The one object a page reaches through the web channel. Any script of the
// page can call post(), so only the view's own message names get through,
// and only while the view's gate says the page showing now may talk to the
// app (a page of another host never may); their bodies are checked by the
// view that receives them.
//
// A body comes as its JSON text and is read only when it is delivered: one
// longer than its name's limit is refused unread. Of each name the first
// message after a quiet frame is delivered at once, later ones wait and
// replace each other unread, and the newest is delivered when the frame is
// over; the frame counts from the end of the last delivery's work, so a
// message that takes longer than a frame to handle still leaves the app a
// frame for everything else. The page's own end of the channel holds to the
// same rule and sends a name's next message only once post() has answered
// the last: whatever a page posts, what waits here is one message a name.
class ScriptMessageBridge : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 frameMs = 16;
    // A body's longest JSON text, in UTF-16 code units, unless its name has
    // its own limit: far above a word, a time report or an error's text.
    static constexpr qsizetype defaultMaxBodyChars = 64 * 1024;

    ScriptMessageBridge(const QStringList& names, QObject* parent = nullptr);

    const QStringList& names() const { return m_names; }
    void setMaxBodyChars(const QString& name, qsizetype chars);
    // Each name's limit, for the page's end, which refuses the same.
    const QHash<QString, qsizetype>& maxBodyChars() const { return m_maxBodyChars; }
    // Asked for every message; without a gate every message passes.
    void setGate(std::function<bool()> gate) { m_gate = std::move(gate); }

    // Whether the page's main frame shows an address the rule takes: the
    // address the engine reports and its last committed entry must both pass,
    // so neither a pending load nor a document on its way out speaks for
    // another host.
    static bool pageShows(const QWebEnginePage* page, const std::function<bool(const QUrl&)>& rule);

    // A message as a value, held to the same rules as the page's (for the
    // app's own code).
    bool post(const QString& name, const QJsonValue& body);

public slots:
    // The page's end: a name and its body's JSON text. The answer (whether
    // the message was taken) tells the page's end it may send that name again.
    bool postText(const QString& name, const QString& body);

signals:
    void messageReceived(const QString& name, const QJsonValue& body);

private:
    bool open() const { return !m_gate || m_gate(); }
    // False when the bridge went away while the message was handled.
    bool deliver(const QString& name, const QString& body);
    void deliverDue();
    void scheduleDue();

    QStringList m_names;
    QHash<QString, qsizetype> m_maxBodyChars;
    std::function<bool()> m_gate;
    QHash<QString, NewestPerInterval<QString>> m_throttles;
    QTimer m_dueTimer;
};
