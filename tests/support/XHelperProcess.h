#pragma once

#include <QProcess>
#include <QStringList>

// Drives the helper X client (tests/xhelper): another application on the
// test's X server that takes focus, owns selections and logs the keys it gets.
// Waiting keeps the test's event loop running, so our own clipboard owner can
// answer the helper meanwhile.
class XHelperProcess
{
public:
    XHelperProcess();
    ~XHelperProcess();

    // Starts it and maps a focused window of the given WM_CLASS.
    bool start(const QString& windowClass = QStringLiteral("Helper"));
    qint64 pid() const;
    unsigned long window() const { return m_window; }

    // Sends a command and waits for the first output line starting with reply.
    QString command(const QString& line, const QString& reply, int timeoutMs = 30000);
    // The same, with this thread's event loop held still meanwhile: nothing of
    // the test's own (a timer, an X client it serves) runs until the reply.
    QString commandHoldingEvents(const QString& line, const QString& reply, int timeoutMs = 30000);
    // Ends it and waits for its end, holding the event loop still likewise.
    bool quitHoldingEvents(int timeoutMs = 30000);
    // Every line printed so far.
    QStringList lines();
    QStringList keyLines();
    // Waits until a line starting with prefix has been printed.
    bool waitForLine(const QString& prefix, int timeoutMs = 30000);

    static QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

private:
    void drain();

    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
    qsizetype m_consumed = 0;
    unsigned long m_window = 0;
};
