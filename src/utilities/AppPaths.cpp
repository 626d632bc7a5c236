/*
 * Builds the app's folder paths from the platform's standard locations, each ending in the app
 * folder name. The data and cache getters create their folder on every call through ensureDir.
 * stateDir and desktopDir only compute paths. resourceDir takes the setting first, then an
 * installed layout, then the build folder.
 */
#include "utilities/AppPaths.h"

#include "utilities/PrivateFiles.h"
#include "utilities/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString appFolder = QStringLiteral("Quillomarch");
}

QString AppPaths::ensureDir(const QString& path)
{
    PrivateFiles::ensureFolder(path);
    return path;
}

QString AppPaths::applicationSupportDir()
{
    return ensureDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + '/' + appFolder);
}

QString AppPaths::cachesDir()
{
    return ensureDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + '/' + appFolder);
}

QString AppPaths::stateDir()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Relative paths are invalid there, as in every XDG variable.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return base + '/' + appFolder;
}

QString AppPaths::desktopDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString AppPaths::resourceDir()
{
    const QString configured = Settings::shared().value(SettingsKeys::resourceDir);
    // A configured folder is used as given, without checking that it exists.
    if (!configured.isEmpty()) {
        return configured;
    }
    // An installed binary finds its data under ../share; a build-tree binary in
    // the build's share folder.
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/quillomarch"));
    if (QFileInfo(installed).isDir()) {
        // cleanPath folds the "..", so /usr/bin/../share/quillomarch becomes
        // /usr/share/quillomarch.
        return QDir::cleanPath(installed);
    }
    return QStringLiteral(QUILLOMARCH_RESOURCE_BUILD_DIR);
}
