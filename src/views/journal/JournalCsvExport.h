#pragma once

#include "utilities/Result.h"

#include <QString>

class QDateTime;

// The journal's CSV as a file on the user's Desktop.
namespace JournalCsvExport {

// Why the file could not be saved (the file system's words).
struct Failure
{
    QString message;
};

// "Quillomarch_" + seconds since 1970 in their shortest exact form + ".csv".
QString fileName(const QDateTime& time);

// Writes the CSV under a name no earlier export has; the new file's path.
Result<QString, Failure> save(const QString& csv);

} // namespace JournalCsvExport
