#include "utilities/Log.h"

#include "utilities/Settings.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <map>

namespace {
QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

std::map<int, Log::Sink>& sinks()
{
    static std::map<int, Log::Sink> map;
    return map;
}

int& nextSinkId()
{
    static int id = 1;
    return id;
}
} // namespace

void Log::line(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::map<int, Sink> copy;
    {
        QMutexLocker locker(&logMutex());
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        copy = sinks();
    }
    for (const auto& [id, sink] : copy) {
        sink(text);
    }
}

int Log::addSink(Sink sink)
{
    QMutexLocker locker(&logMutex());
    const int id = nextSinkId()++;
    sinks().emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id)
{
    QMutexLocker locker(&logMutex());
    sinks().erase(id);
}

QString Log::redactedSelection(const QString& text)
{
    if (Settings::shared().value(SettingsKeys::debugLogging)) {
        return text;
    }
    return QStringLiteral("<%1 characters>").arg(text.size());
}
