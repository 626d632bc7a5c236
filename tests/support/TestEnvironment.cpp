/*
 * Gives the process, once, a temporary HOME holding XDG config, data, cache and desktop folders,
 * and gives paths for test artifacts and fixtures. setUp() makes and points to the folder, and
 * registers its removal at exit.
 */
#include "TestEnvironment.h"
#include "TestBuildPaths.h"


#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QTemporaryDir* homeDir = nullptr;

void setEnv(const char* name, const QString& value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
} // namespace

void TestEnvironment::setUp()
{
    // A second call keeps the first folder and environment.
    if (homeDir) {
        return;
    }
    // QTemporaryDir replaces XXXXXX with random characters.
    homeDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/quillomarch-test-XXXXXX"));
    const QString home = homeDir->path();
    for (const char* sub : {".config", ".local/share", ".cache", "Desktop"}) {
        QDir(home).mkpath(QString::fromLatin1(sub));
    }
    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    setEnv("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    setEnv("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    setEnv("XDG_DESKTOP_DIR", home + QStringLiteral("/Desktop"));
    // Deleting the QTemporaryDir removes the folder with all it holds.
    std::atexit([] {
        delete homeDir;
        homeDir = nullptr;
    });
}

QString TestEnvironment::home()
{
    // Empty before setUp().
    return homeDir ? homeDir->path() : QString();
}

QString TestEnvironment::artifactsDir()
{
    QString dir = qEnvironmentVariable("QUILLOMARCH_TEST_ARTIFACTS");
    if (dir.isEmpty()) {
        dir = QStringLiteral(QUILLOMARCH_TEST_BINARY_DIR "/../test-artifacts");
    }
    // Made on each call; cleanPath folds the "/../".
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString TestEnvironment::dataDir()
{
    return QStringLiteral(QUILLOMARCH_TEST_DATA_DIR);
}
