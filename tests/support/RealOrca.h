#pragma once

#include "PrivateSessionBus.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// The real screen reader, Debian's Orca, speaking through speech-dispatcher
// and espeak-ng (into libao's null device), in a desktop of its own: an X
// server, a D-Bus session with the accessibility bus and the settings that
// tell programs a screen reader runs, and folders of its own. Nothing of it
// is shared with the test run's X server and buses, nor with another Orca
// on the machine, so Orca tests run beside any other test, and beside each
// other.
//
// start() points this process's DISPLAY and DBUS_SESSION_BUS_ADDRESS at that
// desktop: whatever the test starts afterwards (an AppProcess made then, a
// window manager, XOpenDisplay(nullptr)) is there, where Orca hears it. The
// test's own widgets stay where they are (use the offscreen platform); keys
// are a user's keys, sent through XTEST to that X server.
//
//     RealOrca orca;
//     QVERIFY2(orca.start().isEmpty(), ...);        // Orca has said it is on
//     const qsizetype mark = orca.mark();
//     ...keys to the app...
//     const RealOrca::Heard heard = orca.waitFor(RealOrca::saying("Add"), mark);
//     QVERIFY2(heard, qPrintable(heard.failure));   // names what was heard
class RealOrca
{
public:
    using Match = std::function<bool(const QString&)>;

    // What Orca said from a mark on.
    struct Heard
    {
        bool found = false;
        // The string that matched.
        QString matched;
        // The strings Orca spoke, in order, up to and with the first that
        // matched; all it spoke by the time the wait gave up otherwise.
        // Keys it echoed and its moves of the focus are left out.
        QStringList said;
        // For a failed wait: why, and all Orca said meanwhile, echoed keys
        // and moves of the focus included.
        QString failure;

        explicit operator bool() const { return found; }
    };

    RealOrca() = default;
    ~RealOrca() { stop(); }
    RealOrca(const RealOrca&) = delete;
    RealOrca& operator=(const RealOrca&) = delete;

    // Starts the desktop and Orca, and returns once Orca has said it is on;
    // an empty text then, else what did not start (with what Orca wrote).
    QString start();
    // Ends Orca and its desktop (the programs still in it too), and points
    // this process's display and session back where they were.
    void stop();

    // The X server of Orca's desktop (":N").
    QString display() const { return m_display; }

    // A place in what Orca has said so far, for waitFor() and said().
    qsizetype mark();
    // Waits until Orca speaks, after the mark, a string that matches;
    // found is false when the time is up or Orca has ended. The default
    // leaves room for a machine busy with other work.
    Heard waitFor(const Match& match, qsizetype since, int timeoutMs = 60000);
    // Waits until Orca, after the mark, takes the focus to be on an object
    // that matches, as "role: name" ("push button: Close"), once it has
    // spoken what it speaks of it: told also of an object it says nothing
    // of, so a test can follow each key's move of the keyboard.
    Heard waitForFocus(const Match& match, qsizetype since, int timeoutMs = 60000);
    // What Orca has spoken since the mark, without echoed keys.
    QStringList said(qsizetype since);
    // Each object Orca has taken the focus to move to since the mark, as
    // "role: name".
    QStringList focused(qsizetype since);

    // A string exactly so; one that contains the text; any: the next one.
    static Match saying(const QString& text);
    static Match containing(const QString& text);
    static Match anything();

private:
    struct Utterance
    {
        enum class Kind
        {
            said,
            keyEcho,
            focus,
        };
        QString text;
        Kind kind = Kind::said;
    };

    Heard waitFor(Utterance::Kind kind, const Match& match, qsizetype since, int timeoutMs);
    QStringList ofKind(Utterance::Kind kind, qsizetype from);

    QString startDesktop();
    QString startSpeechServer(const QProcessEnvironment& environment);
    QString startOrca(const QProcessEnvironment& environment);
    // Reads what Orca has told so far.
    void drain();
    QString describe(qsizetype since, qsizetype end) const;
    // Orca's error stream, the end, for a failure.
    QString errors() const;
    void pointThisProcessAt(const QByteArray& display, const QByteArray& bus);

    QTemporaryDir m_dir;
    QProcess m_xserver;
    PrivateSessionBus m_bus;
    QProcess m_speech;
    QProcess m_orca;
    QString m_display;
    QList<Utterance> m_heard;
    QString m_error;
    bool m_pointed = false;
    QByteArray m_previousDisplay;
    QByteArray m_previousBus;
};
