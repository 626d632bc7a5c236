/*
 * Writes a shell script into a temporary folder and sets it, with a "-q" option, as the audio
 * player command. Each run appends the path it got to "paths", copies the file into "played", and
 * sleeps and exits as the "delay" and "status" files say. The test writes those two files through
 * the setters, and the readers parse the records back.
 */
#include "FakeAudioPlayer.h"

#include "utilities/Settings.h"

#include <QDir>
#include <QFile>

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing file reads as empty, so before any playback playedPaths() is an empty list.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}
} // namespace

FakeAudioPlayer::FakeAudioPlayer()
{
    const QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("played"));
    const QString script = dir.filePath(QStringLiteral("fake-player"));
    // The file is the last argument, after whatever options the command names.
    writeAll(script, R"SH(#!/bin/sh
dir="$(dirname "$0")"
for last in "$@"; do :; done
n=$(ls "$dir/played" | wc -l)
cp "$last" "$dir/played/$n"
printf '%s\n' "$last" >> "$dir/paths"
delay=$(cat "$dir/delay" 2>/dev/null || echo 0)
[ "$delay" != 0 ] && sleep "$delay"
exit "$(cat "$dir/status" 2>/dev/null || echo 0)"
)SH");
    // The script must be executable for the command to run it.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Settings::shared().setValue(SettingsKeys::audioPlayerCommand, script + QStringLiteral(" -q"));
}

FakeAudioPlayer::~FakeAudioPlayer()
{
    // The setting is cleared when the player goes, and the temporary folder goes with m_dir.
    Settings::shared().remove(SettingsKeys::audioPlayerCommand);
}

void FakeAudioPlayer::setExitStatus(int status)
{
    writeAll(QDir(m_dir.path()).filePath(QStringLiteral("status")), QByteArray::number(status));
}

void FakeAudioPlayer::setDelaySeconds(double seconds)
{
    // The script skips the sleep only when the file reads exactly "0", and setDelaySeconds(0)
    // writes exactly that.
    writeAll(QDir(m_dir.path()).filePath(QStringLiteral("delay")), QByteArray::number(seconds));
}

QStringList FakeAudioPlayer::playedPaths() const
{
    const QString text = QString::fromUtf8(readAll(QDir(m_dir.path()).filePath(QStringLiteral("paths"))));
    // SkipEmptyParts drops the empty piece after the final newline.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<QByteArray> FakeAudioPlayer::playedContents() const
{
    QList<QByteArray> contents;
    const QDir played(QDir(m_dir.path()).filePath(QStringLiteral("played")));
    // The script names each copy after the number of copies already made, so copies are 0 to
    // playCount() - 1; the third play writes "played/2".
    for (int i = 0; i < playCount(); ++i)
        contents << readAll(played.filePath(QString::number(i)));
    return contents;
}
