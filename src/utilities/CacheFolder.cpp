#include "utilities/CacheFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace CacheFolder {

bool writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(data);
    return file.commit();
}

bool removeAllFiles(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        return false;
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
    return true;
}

} // namespace CacheFolder
