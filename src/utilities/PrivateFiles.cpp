#include "utilities/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
constexpr mode_t othersBits = 0077;
} // namespace

namespace PrivateFiles {

void narrow(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        return;
    }
    if (info.st_mode & othersBits) {
        ::chmod(native.constData(), info.st_mode & 07777 & ~othersBits);
    }
}

bool ensureFolder(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir()) {
        narrow(clean);
        return true;
    }
    // Parents first; each one made here gets the mode the base-directory
    // convention asks of a folder that was missing.
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !QFileInfo(parent).isDir() && !ensureFolder(parent)) {
        return false;
    }
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), folderMode) == 0) {
        // mkdir applied the umask; the folder's mode must not depend on it.
        ::chmod(native.constData(), folderMode);
        return true;
    }
    return errno == EEXIST && QFileInfo(clean).isDir();
}

bool ensureFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
    if (fd >= 0) {
        ::fchmod(fd, fileMode);
        ::close(fd);
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    narrow(path);
    return QFileInfo(path).isFile();
}

} // namespace PrivateFiles
