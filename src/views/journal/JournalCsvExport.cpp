#include "views/journal/JournalCsvExport.h"

#include "utilities/AppPaths.h"
#include "utilities/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>

namespace JournalCsvExport {

QString fileName(const QDateTime& time)
{
    const double seconds = double(time.toMSecsSinceEpoch()) / 1000.0;
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed).ptr;
    QString number = QString::fromLatin1(digits, int(end - digits));
    if (!number.contains('.')) {
        number += QStringLiteral(".0");
    }
    return QStringLiteral("Quillomarch_") + number + QStringLiteral(".csv");
}

Result<QString, Failure> save(const QString& csv)
{
    // The Desktop folder may be missing on a Linux desktop that never made one.
    // The user's own folder, not the app's: made with the usual mode.
    const QString desktop = AppPaths::desktopDir();
    QDir().mkpath(desktop);
    QDateTime time = Clock::shared().now();
    QString path = QDir(desktop).filePath(fileName(time));
    // An earlier export is never replaced, even one made within the same millisecond.
    while (QFileInfo::exists(path)) {
        time = time.addMSecs(1);
        path = QDir(desktop).filePath(fileName(time));
    }
    QSaveFile file(path);
    const QByteArray bytes = csv.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return Failure{file.errorString()};
    }
    return path;
}

} // namespace JournalCsvExport
