#pragma once

#include <QString>

// The app's own files and folders are the user's alone: folders 0700, files
// 0600, whatever the umask. An existing one that lets others in is narrowed;
// one already narrower is left as the user set it. A link is never followed.
namespace PrivateFiles {
// Makes the folder (and any missing parent) owner-only; true when it exists.
bool ensureFolder(const QString& path);
// Creates an empty owner-only file when nothing is at the path, else narrows
// what is there; true when a file is there afterwards.
bool ensureFile(const QString& path);
// Takes the group and others bits off an existing plain file or folder.
void narrow(const QString& path);
} // namespace PrivateFiles
