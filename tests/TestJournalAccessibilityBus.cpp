#include "AtspiReader.h"
#include "JournalViewFixture.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// The journal's table worked over the AT-SPI bus as a screen reader works
// it: this process serves the bus on the test run's X server, and the bus's
// own Python client (in a child process) reads the table's column headers
// through its Table interface and does their actions and the cells'.
class TestJournalAccessibilityBus : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void headerActionSortsAndTellsTheChange();
    void rowButtonActsAsItsClick_data();
    void rowButtonActsAsItsClick();
    void editorNamedByItsColumn_data();
    void editorNamedByItsColumn();
    void tabIntoTheTableFocusesTheHeaderThenACell();

private:
    // The reader's command on the journal's table; its answer, empty when
    // the reader did not finish.
    QJsonObject onTable(const QStringList& command);
    static QJsonObject headerNamed(const QJsonArray& headers, const QString& name);

    QString m_python;
};

namespace {
const char* const treeScript = QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-tree.py";
const QString tableName = QStringLiteral("Saved words");
} // namespace

void TestJournalAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    m_python = AtspiReader::python();
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
}

void TestJournalAccessibilityBus::init()
{
    openView();
    addFiveFruits();
    m_view->activateWindow();
    // On the bus with its rows: the reader finds the table and its headers.
    QJsonObject answer;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && !(answer = onTable({"headers"})).contains("headers")) {
        QTest::qWait(200);
    }
    QVERIFY2(answer.contains("headers"), "the journal's table never showed on the accessibility bus");
}

void TestJournalAccessibilityBus::cleanup()
{
    closeView();
}

QJsonObject TestJournalAccessibilityBus::onTable(const QStringList& command)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(m_python, QStringList{QString::fromUtf8(treeScript), QString::number(QCoreApplication::applicationPid()),
                                       "--table", tableName} +
                               command);
    // The reader's calls are answered by this process's event loop, which
    // must go on turning while it waits.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 180000)) {
        reader.kill();
        reader.waitForFinished(10000);
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

QJsonObject TestJournalAccessibilityBus::headerNamed(const QJsonArray& headers, const QString& name)
{
    for (const QJsonValue& header : headers) {
        if (header.toObject().value("name").toString() == name) {
            return header.toObject();
        }
    }
    return {};
}

// The headers in the table's own tree can be focused; the ones whose column
// sorts have an action, and it sorts as a click does. Each column's sort is
// its description, and a change of it is told to the reader, for the
// column that lost the sort and for the one that took it.
void TestJournalAccessibilityBus::headerActionSortsAndTellsTheChange()
{
    const QStringList names{"Pronounce", "Word", "Definition", "Example", "POS", "Source", "Date", "Notes", "Delete"};
    const QJsonArray headers = onTable({"headers"}).value("headers").toArray();
    QStringList found;
    for (const QJsonValue& value : headers) {
        const QJsonObject header = value.toObject();
        found << header.value("name").toString();
        QCOMPARE(header.value("role").toString(), QStringLiteral("table column header"));
        QVERIFY2(header.value("states").toArray().contains("focusable"), qPrintable(found.last()));
    }
    QCOMPARE(found, names);
    QCOMPARE(headerNamed(headers, "Date").value("description").toString(), QStringLiteral("Sorted descending"));
    QCOMPARE(headerNamed(headers, "Word").value("description").toString(), QString());
    QCOMPARE(headerNamed(headers, "Word").value("actions").toArray(), QJsonArray{"Press"});
    // A column that does not sort offers nothing to do.
    QCOMPARE(headerNamed(headers, "Source").value("actions").toArray(), QJsonArray{});

    const QStringList az{"Apple", "banana", "cherry", "mango", "pear"};
    const QStringList za{"pear", "mango", "cherry", "banana", "Apple"};
    QJsonObject sorted = onTable({"sort", QString::number(JournalTableModel::WordColumn), "2"});
    QVERIFY(sorted.value("acted").toBool());
    QCOMPARE(wordsInOrder(), az);
    QHeaderView* header = m_view->table()->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), int(JournalTableModel::WordColumn));
    QJsonArray events = sorted.value("events").toArray();
    QCOMPARE(events.size(), 2);
    QVERIFY2(events.contains(QJsonObject{{"name", "Date"}, {"description", ""}}),
             QJsonDocument(events).toJson().constData());
    QVERIFY2(events.contains(QJsonObject{{"name", "Word"}, {"description", "Sorted ascending"}}),
             QJsonDocument(events).toJson().constData());
    QCOMPARE(headerNamed(sorted.value("headers").toArray(), "Word").value("description").toString(),
             QStringLiteral("Sorted ascending"));
    QCOMPARE(headerNamed(sorted.value("headers").toArray(), "Date").value("description").toString(), QString());

    // Again on the same column: the sort turns round, and the reader hears it.
    sorted = onTable({"sort", QString::number(JournalTableModel::WordColumn), "1"});
    QCOMPARE(wordsInOrder(), za);
    events = sorted.value("events").toArray();
    QCOMPARE(events, (QJsonArray{QJsonObject{{"name", "Word"}, {"description", "Sorted descending"}}}));
}

void TestJournalAccessibilityBus::rowButtonActsAsItsClick_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::newRow("pronounce") << int(JournalTableModel::PronounceColumn) << "Pronounce cherry";
    QTest::newRow("delete") << int(JournalTableModel::DeleteColumn) << "Delete cherry";
}

// A row button's action on the bus does what its click does: the speaker
// says the row's word, the trash asks before anything goes.
void TestJournalAccessibilityBus::rowButtonActsAsItsClick()
{
    QFETCH(int, column);
    QFETCH(QString, name);
    const QJsonObject pressed = onTable({"press", "0", QString::number(column)});
    QCOMPARE(pressed.value("cell").toObject().value("name").toString(), name);
    QCOMPARE(pressed.value("cell").toObject().value("actions").toArray().first().toString(), QStringLiteral("Press"));
    QVERIFY(pressed.value("acted").toBool());
    if (column == JournalTableModel::PronounceColumn) {
        QCOMPARE(m_speaker->pronounced, QStringList{"cherry"});
        QVERIFY(!m_view->findChild<QMessageBox*>("deleteConfirmation"));
        return;
    }
    QVERIFY(m_speaker->pronounced.isEmpty());
    auto* alert = waitForChild<QMessageBox>("deleteConfirmation");
    QVERIFY(alert);
    QVERIFY2(alert->informativeText().contains("\"cherry\""), qPrintable(alert->informativeText()));
    // Nothing goes without the answer.
    QCOMPARE(m_storage->entries().size(), 5);
}

void TestJournalAccessibilityBus::editorNamedByItsColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::newRow("word") << int(JournalTableModel::WordColumn) << "Word";
    QTest::newRow("definition") << int(JournalTableModel::DefinitionColumn) << "Definition";
}

// A text cell's action opens its editor, as a click does; the editor that
// takes the focus is named by its column.
void TestJournalAccessibilityBus::editorNamedByItsColumn()
{
    QFETCH(int, column);
    QFETCH(QString, name);
    const QJsonObject pressed = onTable({"press", "0", QString::number(column), "text"});
    QVERIFY(pressed.value("acted").toBool());
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(field && m_view->table()->isAncestorOf(field), "no cell editor took the focus");
    const QJsonObject editor = pressed.value("focused").toObject();
    QCOMPARE(editor.value("name").toString(), name);
}

// Tab into the table: the reader hears the column header the keyboard is on
// and then, at the next Tab, the first cell; nothing between them, and not
// the table or the row of headers after the header.
void TestJournalAccessibilityBus::tabIntoTheTableFocusesTheHeaderThenACell()
{
    QTRY_VERIFY(m_view->isActiveWindow());
    auto* exportButton = m_view->findChild<QAbstractButton*>("export");
    QVERIFY(exportButton);
    exportButton->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(exportButton->hasFocus());

    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(m_python, {QString::fromUtf8(treeScript), QString::number(QCoreApplication::applicationPid()),
                            "--focus-until", "table cell"});
    QByteArray output;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     output += reader.readAllStandardOutput();
                     return output.contains("listening") || reader.state() == QProcess::NotRunning;
                 },
                 180000),
             "the reader never listened");
    QVERIFY2(output.contains("listening"), output.constData());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), m_view->table()->horizontalHeader());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_view->table()));
    QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 180000));
    output += reader.readAllStandardOutput();
    // The last line is the answer, after the one that said it listened.
    const QJsonObject answer = QJsonDocument::fromJson(output.trimmed().split('\n').last()).object();
    QStringList heard;
    for (const QJsonValue& value : answer.value("focused").toArray()) {
        heard << value.toObject().value("role").toString() + ": " + value.toObject().value("name").toString();
    }
    const QStringList wanted{"table column header: Date", "table cell: Pronounce cherry"};
    QVERIFY2(heard == wanted, qPrintable(heard.join(" | ")));
}

int main(int argc, char** argv)
{
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    TestJournalAccessibilityBus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestJournalAccessibilityBus.moc"
