/*
 * Gives a test process a mount namespace of its own, then mounts size-limited tmpfs file systems
 * over folders inside it. enterPrivateMounts() runs once, before any thread, and leaves its
 * outcome in whyUnavailable. Each SmallDisk copies that reason as its problem and mounts nothing
 * when there is one. fill(), makeRoom() and setReadOnly() all work on the mounted tmpfs, fill()
 * and makeRoom() through the hidden filler file.
 */
#include "SmallDisk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Starts with a reason, so a process that never calls enterPrivateMounts() mounts nothing into the
// shared namespace; only success clears it.
std::optional<QString> whyUnavailable = QStringLiteral("enterPrivateMounts() was not called in main()");

QString lastError(const char* step)
{
    // errno is read here, right after the failing call; another call in between could change it.
    return QString::fromLatin1(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

bool writeFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A short write counts as a failure, and the descriptor is closed either way.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

// The user becomes root of a user namespace of its own, which may mount a tmpfs.
std::optional<QString> enterAsUser()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return lastError("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    }
    // The kernel takes gid_map from an unprivileged process only after setgroups is "deny"; the
    // maps make the caller root inside, one id each, so uid 1000 writes "0 1000 1".
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")) {
        return lastError("mapping the user into its namespace");
    }
    return std::nullopt;
}

const char* const filler = "/.filler";

} // namespace

void SmallDisk::enterPrivateMounts()
{
    std::optional<QString> problem;
    // A plain unshare needs root's privilege; the user-namespace route is tried next, and only
    // when both fail are both errors kept, joined by "; ".
    if (::unshare(CLONE_NEWNS) != 0) {
        const QString asRoot = lastError("unshare(CLONE_NEWNS)");
        if (const std::optional<QString> asUser = enterAsUser()) {
            whyUnavailable =
                QStringLiteral("no private mount namespace: ") + asRoot + QStringLiteral("; ") + *asUser;
            return;
        }
    }
    // Mounts made from here on stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        whyUnavailable = lastError("making the mounts private");
        return;
    }
    // Cleared only here, once the mounts are private.
    whyUnavailable.reset();
}

std::optional<QString> SmallDisk::unavailable()
{
    return whyUnavailable;
}

SmallDisk::SmallDisk(const QString& folder, qint64 bytes) : m_folder(folder)
{
    // Without the namespace the folder stays an ordinary folder, and the destructor then unmounts
    // nothing.
    if (whyUnavailable) {
        m_problem = whyUnavailable;
        return;
    }
    // For 262144 bytes the options read "size=262144,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_problem = lastError("mount -t tmpfs");
    }
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts even while files in it are still open.
    if (!m_problem) {
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
}

bool SmallDisk::fill()
{
    const int fd = ::open(QFile::encodeName(m_folder + QLatin1String(filler)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // A page at a time: the file system hands out no less.
    const QByteArray page(4096, 'x');
    ssize_t written = 0;
    // Stops once write() returns 0 or -1.
    while ((written = ::write(fd, page.constData(), size_t(page.size()))) > 0) {
    }
    // Only ENOSPC counts as full; any other error gives false too.
    const bool full = written < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

bool SmallDisk::makeRoom()
{
    return ::unlink(QFile::encodeName(m_folder + QLatin1String(filler)).constData()) == 0;
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    // Repeats the first mount's nosuid and nodev with the remount.
    unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV;
    if (readOnly) {
        flags |= MS_RDONLY;
    }
    return ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", flags, nullptr) == 0;
}
