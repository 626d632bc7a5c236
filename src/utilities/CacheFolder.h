#pragma once

#include <QByteArray>
#include <QString>

// File chores shared by the per-item caches.
namespace CacheFolder {
// Writes the whole file through a temporary and a rename, so a reader never
// sees half a file; false when it could not be written.
bool writeFile(const QString& path, const QByteArray& data);
// Removes each entry of the folder, going on past single failures; false
// (removing nothing) when the folder cannot be listed.
bool removeAllFiles(const QString& folder);
} // namespace CacheFolder
