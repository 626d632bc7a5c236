#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// File chores shared by the per-item caches. A cache folder is written by us
// but may hold anything: an entry that is not a plain file (a link, a pipe, a
// folder) is never followed, read or written through.
namespace CacheFolder {
// Writes the whole file to a temporary in the same folder and renames it over
// the path, so a reader never sees half a file and a link at the path is
// replaced, never written through; false when it could not be written (the
// caller says so in the log: only it knows what was lost).
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& data);
// The file's bytes when the path names a plain file (not a link) of at most
// maxBytes; none otherwise, without reading more than that.
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes);
// The first bytes (at most `count`) of a plain file; none for anything else.
std::optional<QByteArray> readHead(const QString& path, qint64 count);
// The modification date of a plain file; invalid for anything else.
QDateTime plainFileModified(const QString& path);
// Sets the modification date of a plain file (now, or the given date); a
// link or a missing file is left alone. False when nothing was set.
bool setPlainFileModified(const QString& path, const std::optional<QDateTime>& date = std::nullopt);
// Removes each entry of the folder, going on past single failures; false
// (removing nothing) when the folder cannot be listed.
bool removeAllFiles(const QString& folder);
} // namespace CacheFolder
