/*
 * Checks what leaves the journal tab: deleting a row only after a confirmation box, reached from
 * the row's delete cell or the Delete key, and exporting the journal as CSV to the desktop folder.
 * Results are reported in message boxes found by object name: "exportAlert" on success and
 * "exportFailedAlert" on refusal or failure. Export tests first remove earlier Quillomarch_*.csv
 * files so file counts are exact. One test rebuilds the storage while a second SQLite connection
 * holds an exclusive lock, to show export refusing until the rows are read.
 */
#include "JournalViewFixture.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "views/journal/JournalCsvExport.h"

#include <QDir>
#include <QPushButton>
#include <QStandardPaths>

#include <sqlite3.h>

// What leaves the tab: a row deleted once the user has said so, and the
// journal exported as a CSV file to the desktop.
class TestJournalViewDeleteAndExport : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteAsksFirst();
    void exportWritesTheEditedJournalToTheDesktop();
    void exportFailureIsShown();
    void exportWaitsForTheJournalsRows_data();
    void exportWaitsForTheJournalsRows();
    void exportFileName_data();
    void exportFileName();
};

void TestJournalViewDeleteAndExport::init()
{
    openView();
}

void TestJournalViewDeleteAndExport::cleanup()
{
    closeView();
}

void TestJournalViewDeleteAndExport::deleteAsksFirst()
{
    // The manual clock is advanced between the two adds so "drop" is newer and listed first.
    ManualClock clock;
    addEntries({entry("keep", "Stays.")});
    clock.advance(1000);
    addEntries({entry("drop", "Goes.")});
    QTableView* table = m_view->table();
    auto clickDelete = [&](int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(cell(row, JournalTableModel::DeleteColumn)).center());
    };
    QCOMPARE(cell(0, JournalTableModel::WordColumn).data().toString(), QStringLiteral("drop"));

    // Clicking the centre of the delete cell opens a question instead of deleting; Cancel leaves
    // both entries.
    clickDelete(0);
    auto* alert = waitForChild<QMessageBox>("deleteConfirmation");
    QVERIFY(alert);
    QCOMPARE(alert->windowTitle(), QStringLiteral("Delete Entry"));
    QCOMPARE(alert->informativeText(),
             QStringLiteral("Are you sure you want to delete \"drop\" from your journal? This cannot be undone."));
    QPushButton* cancel = nullptr;
    for (QAbstractButton* b : alert->buttons()) {
        if (b->text() == "Cancel") {
            cancel = qobject_cast<QPushButton*>(b);
        }
    }
    QVERIFY(cancel);
    cancel->click();
    QCOMPARE(m_storage->entries().size(), 2);

    clickDelete(0);
    // The confirmation is looked up again and awaited until visible before Delete is pressed.
    QTRY_VERIFY((alert = m_view->findChild<QMessageBox*>("deleteConfirmation")) && alert->isVisible());
    for (QAbstractButton* b : alert->buttons()) {
        if (b->text() == "Delete") {
            b->click();
        }
    }
    QTRY_COMPARE(m_storage->entries().size(), 1);
    QCOMPARE(cell(0, JournalTableModel::WordColumn).data().toString(), QStringLiteral("keep"));

    // By keyboard, through the same question.
    m_view->activateWindow();
    QTRY_VERIFY(m_view->isActiveWindow());
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentIndex(cell(0, JournalTableModel::DefinitionColumn));
    QTest::keyClick(table, Qt::Key_Delete);
    QTRY_VERIFY((alert = m_view->findChild<QMessageBox*>("deleteConfirmation")) && alert->isVisible());
    QVERIFY(alert->informativeText().contains("\"keep\""));
    QCOMPARE(m_storage->entries().size(), 1);
    for (QAbstractButton* b : alert->buttons()) {
        if (b->text() == "Delete") {
            b->click();
        }
    }
    QTRY_COMPARE(m_storage->entries().size(), 0);
}

void TestJournalViewDeleteAndExport::exportWritesTheEditedJournalToTheDesktop()
{
    // The fixed clock makes the file name predictable: 1765704580000 ms gives
    // Quillomarch_1765704580.0.csv.
    ManualClock clock(QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1765704580000), Qt::UTC));
    const QDir desktop(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    for (const QString& old : desktop.entryList({"Quillomarch_*.csv"})) {
        QFile::remove(desktop.filePath(old));
    }
    addEntries({entry("naive", "Lacking experience.")});
    // A comma and quotes in the definition make the CSV quote the field and double the inner
    // quotes.
    commitWithReturn(0, JournalTableModel::DefinitionColumn, "Showing a lack of experience, \"wisdom\"");
    commitWithReturn(0, JournalTableModel::NotesColumn, "café; first seen");
    JournalWait::settled(*m_storage);

    QTest::mouseClick(m_view->findChild<QAbstractButton*>("export"), Qt::LeftButton);
    auto* alert = waitForChild<QMessageBox>("exportAlert");
    QVERIFY(alert);
    QCOMPARE(alert->windowTitle(), QStringLiteral("Export Complete"));
    // The message names the file it wrote; the box is wide enough for its
    // title (a 151 px box had it cut to "Ex… te").
    QCOMPARE(alert->informativeText(),
             QStringLiteral("CSV file has been saved to your Desktop.\n\n") +
                 QDir::toNativeSeparators(desktop.filePath("Quillomarch_1765704580.0.csv")));
    QTRY_VERIFY(alert->isVisible());
    QVERIFY2(alert->width() >= 360, qPrintable(QString::number(alert->width())));
    QCOMPARE(alert->buttons().size(), 1);
    QCOMPARE(alert->buttons().at(0)->text(), QStringLiteral("OK"));
    alert->buttons().at(0)->click();

    QFile file(desktop.filePath("Quillomarch_1765704580.0.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    // Columns run Word, Definition, Part of Speech, Example, Date, Notes, Source. The example is
    // empty here, and the date follows it.
    QVERIFY2(csv.startsWith("Word,Definition,Part of Speech,Example,Date,Notes,Source\n"
                            "naive,\"Showing a lack of experience, \"\"wisdom\"\"\",noun,,"),
             qPrintable(csv));
    // Quoted: a semicolon separates cells where LibreOffice Calc opens the file.
    QVERIFY2(csv.endsWith(",\"café; first seen\",\n"), qPrintable(csv));

    // A second export beside the first, never over it.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("export"), Qt::LeftButton);
    // The clock has not moved, yet the second export adds a file beside the first, so two files
    // exist.
    QCOMPARE(desktop.entryList({"Quillomarch_*.csv"}).size(), 2);
}

void TestJournalViewDeleteAndExport::exportFailureIsShown()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop folder is replaced by a plain file so the write fails. Only the failure box and
    // log line appear, and the folder is restored at the end.
    QVERIFY(QDir(desktop).removeRecursively());
    QFile blocker(desktop);
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    LogCapture log;
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("export"), Qt::LeftButton);
    QVERIFY(!log.linesStartingWith("Error exporting CSV: ").isEmpty());
    auto* alert = waitForChild<QMessageBox>("exportFailedAlert");
    QVERIFY(alert);
    QCOMPARE(alert->windowTitle(), QStringLiteral("Export Failed"));
    QVERIFY(!m_view->findChild<QMessageBox*>("exportAlert"));
    QFile::remove(desktop);
    QDir().mkpath(desktop);
}

void TestJournalViewDeleteAndExport::exportWaitsForTheJournalsRows_data()
{
    QTest::addColumn<int>("busyTimeoutMs");
    // A long busy time-out leaves the storage still waiting on the lock; 50 ms makes it give up
    // and report an open failure.
    QTest::newRow("still loading") << 60000;
    QTest::newRow("held past the time-out") << 50;
}

// Another program holds the file when the tab is made: until the rows are
// read the list is empty, not the journal. The button stays live, as the
// toolbar's buttons do, but it writes nothing and says why; once the file is
// free the journal exports.
void TestJournalViewDeleteAndExport::exportWaitsForTheJournalsRows()
{
    QFETCH(int, busyTimeoutMs);
    addEntries({entry("lucid", "Clear.")});
    // View and storage are destroyed so a new storage opens the same file while it is locked.
    m_view.reset();
    m_storage.reset();
    const QDir desktop(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    for (const QString& old : desktop.entryList({"Quillomarch_*.csv"})) {
        QFile::remove(desktop.filePath(old));
    }
    JournalStorage::setBusyTimeoutMs(busyTimeoutMs);
    const QString path = m_dir->filePath("journal.db");
    sqlite3* opened = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &opened), SQLITE_OK);
    // Closing lets go of the lock, however the test ends.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> other(opened, sqlite3_close);
    // The exclusive transaction keeps the new storage from reading the journal's rows.
    QCOMPARE(sqlite3_exec(other.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    m_storage = std::make_unique<JournalStorage>(path);
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), &m_lookup);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The threshold only tells the two data rows apart: 60000 counts as still loading, 50 does
    // not.
    const bool loading = busyTimeoutMs > 1000;
    if (!loading) {
        QTRY_VERIFY(m_storage->openFailure());
    }
    QVERIFY(!m_storage->hasReadJournal());
    auto* button = m_view->findChild<QAbstractButton*>("export");
    QVERIFY(button->isEnabled());

    LogCapture log;
    QTest::mouseClick(button, Qt::LeftButton);
    auto* refused = waitForChild<QMessageBox>("exportFailedAlert");
    QVERIFY(refused);
    QCOMPARE(refused->windowTitle(), QStringLiteral("Export Failed"));
    // The refusal gives the loading message or the storage's open-failure text. The same reason
    // appears in the box and in the one log line.
    const QString why = loading ? QStringLiteral("The journal has not finished loading.") : *m_storage->openFailure();
    QCOMPARE(refused->informativeText(), why + QStringLiteral("\n\nNothing was exported."));
    QCOMPARE(log.linesStartingWith("Error exporting CSV: "), QStringList{"Error exporting CSV: " + why});
    QVERIFY(!m_view->findChild<QMessageBox*>("exportAlert"));
    QCOMPARE(desktop.entryList({"Quillomarch_*.csv"}), QStringList());
    refused->close();

    // Releasing the lock lets a still-waiting storage finish by itself; after a time-out the
    // storage must be reopened.
    other.reset();
    if (!loading) {
        JournalWait::reopen(*m_storage);
    }
    QTRY_VERIFY(m_storage->hasReadJournal());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(waitForChild<QMessageBox>("exportAlert"));
    const QStringList files = desktop.entryList({"Quillomarch_*.csv"});
    QCOMPARE(files.size(), 1);
    QFile file(desktop.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The export holds the row added before the view was rebuilt.
    QVERIFY(QString::fromUtf8(file.readAll()).contains("\nlucid,Clear.,noun,"));
}

void TestJournalViewDeleteAndExport::exportFileName_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("name");
    // The name is the seconds since the epoch, a dot, then the milliseconds without trailing
    // zeros: 1765704580123 gives .123, ...500 gives .5, and a whole second gives .0.
    QTest::newRow("whole second ends in .0") << Q_INT64_C(1765704580000) << "Quillomarch_1765704580.0.csv";
    QTest::newRow("milliseconds, shortest form") << Q_INT64_C(1765704580123) << "Quillomarch_1765704580.123.csv";
    QTest::newRow("no trailing zeros") << Q_INT64_C(1765704580500) << "Quillomarch_1765704580.5.csv";
}

void TestJournalViewDeleteAndExport::exportFileName()
{
    QFETCH(qint64, ms);
    QFETCH(QString, name);
    QCOMPARE(JournalCsvExport::fileName(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)), name);
}

QUILLOMARCH_GUITEST_MAIN(TestJournalViewDeleteAndExport)
#include "TestJournalViewDeleteAndExport.moc"
