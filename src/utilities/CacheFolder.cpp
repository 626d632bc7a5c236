/*
 * File helpers that act only on plain files. Writes go to a hidden temporary beside the target,
 * which is then renamed over it. Reads open without following links or blocking on pipes, and
 * check the opened file itself. Modification times are read and set without following links, and
 * removeAllFiles empties a folder. The functions share no state.
 */
#include "utilities/CacheFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CacheFolder {

namespace {
bool lstatPlain(const QString& path, struct stat& info)
{
    // lstat reports a link itself, so a link fails the check even when it points at a plain file.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

bool writeFile(const QString& path, const QByteArray& data)
{
    const QFileInfo target(path);
    // Kept in the target's folder so the rename stays on one file system; on any failure before
    // the rename the destructor removes it.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        return false;
    }
    if (temp.write(data) != data.size() || !temp.flush()) {
        return false;
    }
    // rename() replaces the directory entry itself: a link there is replaced,
    // not followed, and a folder there makes it fail.
    if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        return false;
    }
    // Autoremove is turned off so the destructor leaves alone the name the temporary held.
    temp.setAutoRemove(false);
    return true;
}

namespace {
// Opens a plain file without following a link or waiting on a pipe; -1 otherwise.
int openPlain(const QString& path, struct stat& info)
{
    // O_NOFOLLOW fails on a link, O_NONBLOCK keeps a pipe with no writer from blocking the open,
    // and O_CLOEXEC keeps the descriptor from child programs.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // fstat checks the opened descriptor, so the file tested is the file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray readUpTo(int fd, qint64 count)
{
    QByteArray data;
    data.resize(qsizetype(count));
    qint64 filled = 0;
    while (filled < count) {
        // Reads stop at count, end of file or an error, and interrupted reads retry. Example:
        // count 100 on a file cut to 60 bytes returns 60 bytes.
        const ssize_t n = ::read(fd, data.data() + filled, size_t(count - filled));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        filled += n;
    }
    data.truncate(qsizetype(filled));
    return data;
}
} // namespace

std::optional<QByteArray> readHead(const QString& path, qint64 count)
{
    struct stat info;
    const int fd = openPlain(path, info);
    if (fd < 0) {
        return std::nullopt;
    }
    QByteArray data = readUpTo(fd, qMin<qint64>(count, info.st_size));
    ::close(fd);
    return data;
}

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes)
{
    struct stat info;
    const int fd = openPlain(path, info);
    if (fd < 0) {
        return std::nullopt;
    }
    // A file exactly maxBytes long is still read.
    if (info.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data = readUpTo(fd, info.st_size);
    ::close(fd);
    return data;
}

QDateTime plainFileModified(const QString& path)
{
    struct stat info;
    if (!lstatPlain(path, info)) {
        return QDateTime();
    }
    // Sub-millisecond time is dropped: 5 s and 999,999,999 ns give 5999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000,
                                          Qt::UTC);
}

bool setPlainFileModified(const QString& path, const std::optional<QDateTime>& date)
{
    struct stat info;
    if (!lstatPlain(path, info)) {
        return false;
    }
    // Access time is left unchanged; the modification time is the given date, or now when no date
    // is given. Example: 1500 ms becomes 1 s and 500,000,000 ns.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (date) {
        const qint64 ms = date->toMSecsSinceEpoch();
        times[1].tv_sec = time_t(ms / 1000);
        times[1].tv_nsec = long((ms % 1000) * 1'000'000);
    }
    // Should a link have taken the file's place since, it is dated itself,
    // never what it points at.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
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
        // Links, even links to folders, are removed as links, so what they point at survives; true
        // means the folder was listed, not that every entry went.
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
    return true;
}

} // namespace CacheFolder
