#include "XHelperProcess.h"
#include "TestBuildPaths.h"

#include <QElapsedTimer>
#include <QTest>

XHelperProcess::XHelperProcess()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

XHelperProcess::~XHelperProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool XHelperProcess::start(const QString& windowClass)
{
    m_process.start(QStringLiteral(QUILLOMARCH_XHELPER_BINARY), {});
    if (!m_process.waitForStarted(30000)) {
        return false;
    }
    const QString ready = command(QStringLiteral("window ") + windowClass, QStringLiteral("ready "));
    m_window = ready.section(' ', 1).toULong();
    return m_window != 0;
}

qint64 XHelperProcess::pid() const
{
    return m_process.processId();
}

void XHelperProcess::drain()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype newline;
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(newline)));
        m_partial.remove(0, newline + 1);
    }
}

QStringList XHelperProcess::lines()
{
    drain();
    return m_lines;
}

QStringList XHelperProcess::keyLines()
{
    QStringList keys;
    for (const QString& line : lines()) {
        if (line.startsWith(QStringLiteral("key "))) {
            keys.append(line);
        }
    }
    return keys;
}

bool XHelperProcess::waitForLine(const QString& prefix, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        drain();
        for (qsizetype i = m_consumed; i < m_lines.size(); ++i) {
            if (m_lines.at(i).startsWith(prefix)) {
                return true;
            }
        }
        QTest::qWait(5);
    }
    return false;
}

QString XHelperProcess::command(const QString& line, const QString& reply, int timeoutMs)
{
    drain();
    m_consumed = m_lines.size();
    m_process.write((line + '\n').toUtf8());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        drain();
        for (qsizetype i = m_consumed; i < m_lines.size(); ++i) {
            if (m_lines.at(i).startsWith(reply)) {
                return m_lines.at(i);
            }
        }
        QTest::qWait(5);
    }
    return {};
}

QString XHelperProcess::commandHoldingEvents(const QString& line, const QString& reply, int timeoutMs)
{
    drain();
    m_consumed = m_lines.size();
    m_process.write((line + '\n').toUtf8());
    QElapsedTimer clock;
    clock.start();
    m_process.waitForBytesWritten(timeoutMs);
    for (;;) {
        drain();
        for (qsizetype i = m_consumed; i < m_lines.size(); ++i) {
            if (m_lines.at(i).startsWith(reply)) {
                return m_lines.at(i);
            }
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !m_process.waitForReadyRead(int(left))) {
            return {};
        }
    }
}

bool XHelperProcess::quitHoldingEvents(int timeoutMs)
{
    m_process.write("quit\n");
    m_process.waitForBytesWritten(timeoutMs);
    return m_process.waitForFinished(timeoutMs);
}
