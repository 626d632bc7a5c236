#pragma once

#include "JournalWait.h"

#include "services/journal/JournalStorage.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <optional>

// A journal store over a file in a temporary folder of its own, as the tests
// of each of its jobs meet it; and the file read and written beside the store.
class JournalStorageFixture
{
public:
    // Direct access to a journal file, the way another program (or an older
    // version of this one) would have written it.
    class RawDb
    {
    public:
        explicit RawDb(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &m_db); }
        ~RawDb() { sqlite3_close(m_db); }

        bool exec(const QByteArray& sql) { return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }

        QStringList column(const QByteArray& sql)
        {
            QStringList values;
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                    values << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
                }
            }
            sqlite3_finalize(stmt);
            return values;
        }
        QString value(const QByteArray& sql) { return column(sql).value(0); }

        // A row of the current schema; "-" as source stands for NULL.
        void insert(const QString& id, const QString& word, const QString& definition, const QString& pos,
                    const QString& example, double date, const QString& notes, const QString& source)
        {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(m_db, "INSERT INTO word_entries VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &stmt, nullptr);
            int i = 1;
            for (const QString& text : {id, word, definition, pos, example}) {
                sqlite3_bind_text(stmt, i++, text.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            }
            sqlite3_bind_double(stmt, i++, date);
            sqlite3_bind_text(stmt, i++, notes.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            if (source == QLatin1String("-")) {
                sqlite3_bind_null(stmt, i);
            } else {
                sqlite3_bind_text(stmt, i, source.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            }
            sqlite3_step(stmt);
            sqlite3_finalize(stmt);
        }

    private:
        sqlite3* m_db = nullptr;
    };

    static std::unique_ptr<JournalStorage> openLoaded(const QString& path)
    {
        auto storage = std::make_unique<JournalStorage>(path);
        if (!QTest::qWaitFor([&] { return storage->hasLoaded(); }, 5000)) {
            qWarning("journal did not publish its load");
        }
        return storage;
    }

    static WordEntry entryWith(const QString& word, const QString& definition,
                               std::optional<QString> source = std::nullopt)
    {
        return WordEntry::make(word, definition, QStringLiteral("noun"), QString(), QString(), std::move(source));
    }

    static QStringList words(const QList<WordEntry>& entries)
    {
        QStringList list;
        for (const WordEntry& e : entries) {
            list << e.word;
        }
        return list;
    }

protected:
    // Each test starts from an empty folder and the usual busy time-out.
    void freshFolder()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name = QStringLiteral("journal.db")) const { return m_dir->filePath(name); }
};
