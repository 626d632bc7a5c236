#include "AtspiReader.h"
#include "DefinitionFixtures.h"
#include "DefinitionPopupFixture.h"
#include "JournalViewFixture.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"

#include "views/card/AddToJournalButton.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

// What a screen reader hears of the views as they change, over the AT-SPI
// bus: this process serves the bus on the test run's X server, and the bus's
// own Python client (in a child process) listens as a reader does, reading
// names and descriptions through its cache, which only the events the views
// send keep true.
class TestViewsAccessibilityBus : public QObject, public JournalViewFixture, private DefinitionPopupFixture::Cards
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void addButtonDescriptionFollowsTheAdd();

private:
    QString m_python;
};

namespace {
const char* const eventsScript = QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-events.py";

using Event = QJsonObject;

QString describe(const Event& event)
{
    return QStringLiteral("%1 [%2] \"%3\" (%4)")
        .arg(event.value("type").toString(), event.value("role").toString(), event.value("name").toString(),
             event.value("description").toString());
}

QString describe(const QList<Event>& events)
{
    QStringList lines;
    for (const Event& event : events) {
        lines << describe(event);
    }
    return lines.join("\n");
}

bool isNameChange(const Event& event)
{
    return event.value("type").toString() == "object:property-change:accessible-name";
}


// A reader listening to this process: the events script in a child process.
// Its calls are answered by this process's event loop, which turns while
// the test waits for its lines.
class Listener
{
public:
    ~Listener()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Gives the showing object so named and of that role the focus and
    // listens; the script's first line. Until this process is on the bus
    // with the object, the script finds nothing and is started again.
    QJsonObject listen(const QString& python, const QString& name, const QString& role)
    {
        QJsonObject first;
        QDeadlineTimer deadline(180000);
        do {
            if (m_process.state() != QProcess::NotRunning) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.start(python, {QString::fromUtf8(eventsScript),
                                     QString::number(QCoreApplication::applicationPid()), name, role});
            (void)QTest::qWaitFor(
                [&] {
                    if (m_process.canReadLine()) {
                        first = QJsonDocument::fromJson(m_process.readLine()).object();
                        return true;
                    }
                    return m_process.state() == QProcess::NotRunning;
                },
                int(deadline.remainingTime()));
            if (!first.value("ready").toBool()) {
                QTest::qWait(200);
            }
        } while (!first.value("ready").toBool() && !deadline.hasExpired());
        return first;
    }

    // The events heard from here on up to the first that matches, that one
    // last; all heard, without it, when none came in time.
    QList<Event> until(const std::function<bool(const Event&)>& match)
    {
        QList<Event> heard;
        (void)QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine()) {
                    heard << QJsonDocument::fromJson(m_process.readLine()).object();
                    if (match(heard.last())) {
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            180000);
        return heard;
    }

private:
    QProcess m_process;
};

} // namespace

void TestViewsAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    m_python = AtspiReader::python();
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    AccessibleRoles::install();
}

void TestViewsAccessibilityBus::cleanup()
{
    closeView();
    m_cards.clear();
}

// A reader that read an add button's description before the add hears the
// new one after it: Qt takes the description from the tooltip but tells of
// no tooltip change, and a reader's cache keeps the old one.
void TestViewsAccessibilityBus::addButtonDescriptionFollowsTheAdd()
{
    QList<DefinitionPopupFixture::AddCall> calls;
    DefinitionPopupView* card = makeCard("run", DefinitionFixtures::run(), false, &calls, JournalAddResult::stored);
    card->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(card));
    Listener reader;
    const QJsonObject ready = reader.listen(m_python, "Add definition 1 of run (noun) to Journal", "push button");
    QVERIFY2(ready.value("ready").toBool(), "the reader found no add button");
    QCOMPARE(ready.value("description").toString(), QStringLiteral("Add this definition to Journal"));

    auto* button = card->findChildren<AddToJournalButton*>(QStringLiteral("addButton")).first();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_COMPARE(calls.size(), 1);
    const QString added = QStringLiteral("Added to Journal: definition 1 of run (noun)");
    const QList<Event> heard = reader.until(
        [&added](const Event& event) { return isNameChange(event) && event.value("name").toString() == added; });
    QVERIFY2(!heard.isEmpty() && heard.last().value("name").toString() == added, qPrintable(describe(heard)));
    QCOMPARE(heard.last().value("description").toString(), QStringLiteral("Added to Journal"));
}

int main(int argc, char** argv)
{
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    TestViewsAccessibilityBus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestViewsAccessibilityBus.moc"
