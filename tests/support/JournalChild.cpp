// A second process on a journal file, for the tests that need one:
//   JournalChild add <db> <count>  adds entries one after another and prints
//                                   "stored <id>" after each add reported stored;
//   JournalChild lock <db> [ms]    holds an exclusive lock on the file, prints
//                                   "locked" and keeps it until stdin closes
//                                   (and then for ms milliseconds more);
//   JournalChild writelock <db> [ms]  the same with the lock of a writer:
//                                   others may still read the file.
//   JournalChild edit <db> <ms>       with a busy time-out of ms, sets the
//                                   definition of each row to "Edited." one
//                                   after another, prints "refused" after
//                                   each the file did not take, and then
//                                   runs until it is killed;
//   JournalChild save <file> <count> <bytes>
//                                   keeps count changes in the file with no
//                                   file of this process allowed past bytes
//                                   (as a disk that fills would stop it), and
//                                   prints "saved" or "not saved".
#include "models/WordEntry.h"
#include "services/journal/JournalKeptFile.h"
#include "services/journal/JournalStorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        return 2;
    }
    const QString mode = args.at(1);
    const QString path = args.at(2);

    if (mode == QLatin1String("add")) {
        const int count = args.value(3, QStringLiteral("1000")).toInt();
        JournalStorage storage(path);
        // One add after another: each is asked for once the one before has answered.
        int i = 0;
        std::function<void()> addNext = [&] {
            if (i >= count) {
                app.quit();
                return;
            }
            const WordEntry entry = WordEntry::make(QStringLiteral("burst%1").arg(i), QStringLiteral("definition %1").arg(i),
                                                    QStringLiteral("noun"), QString(), QString(), QStringLiteral("NOAD"));
            ++i;
            storage.addEntry(entry, [&addNext, id = entry.id](const JournalAddNews& news) {
                if (news.result == JournalAddResult::stored) {
                    std::fprintf(stderr, "stored %s\n", qPrintable(JournalStorage::idText(id)));
                    std::fflush(stderr);
                }
                addNext();
            });
        };
        addNext();
        return app.exec();
    }
    if (mode == QLatin1String("edit") && args.size() >= 4) {
        JournalStorage::setBusyTimeoutMs(args.at(3).toInt());
        JournalStorage storage(path);
        QList<QUuid> ids;
        qsizetype next = 0;
        std::function<void()> editNext = [&] {
            if (next >= ids.size()) {
                return;
            }
            WordEntry values;
            values.definition = QStringLiteral("Edited.");
            storage.editEntry(ids.at(next++), WordEntry::Field::definition, values, [&editNext](bool landed) {
                if (!landed) {
                    std::fprintf(stderr, "refused\n");
                    std::fflush(stderr);
                }
                editNext();
            });
        };
        QObject::connect(&storage, &JournalStorage::loaded, [&] {
            if (!ids.isEmpty()) {
                return;
            }
            for (const WordEntry& entry : storage.entries()) {
                ids << entry.id;
            }
            editNext();
        });
        return app.exec();
    }
    if (mode == QLatin1String("lock") || mode == QLatin1String("writelock")) {
        sqlite3* db = nullptr;
        const char* begin = mode == QLatin1String("lock") ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
            sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return 1;
        }
        std::fprintf(stderr, "locked\n");
        std::fflush(stderr);
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
        }
        QThread::msleep(args.value(3, QStringLiteral("0")).toULong());
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 0;
    }
    if (mode == QLatin1String("save") && args.size() >= 5) {
        QList<JournalKeptFile::Write> writes;
        for (int i = 0; i < args.at(3).toInt(); ++i) {
            writes.append({JournalKeptFile::Write::Kind::add,
                           WordEntry::make(QStringLiteral("kept%1").arg(i), QString(500, QLatin1Char('d')),
                                           QStringLiteral("noun"), QString(), QString(), QStringLiteral("NOAD"))});
        }
        // A write past the limit then fails (EFBIG) instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = args.at(4).toULong();
        const rlimit bound{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) {
            return 1;
        }
        std::fprintf(stderr, JournalKeptFile::save(path, writes) ? "saved\n" : "not saved\n");
        return 0;
    }
    return 2;
}
