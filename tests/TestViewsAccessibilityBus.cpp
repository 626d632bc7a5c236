#include "AtspiReader.h"
#include "DefinitionFixtures.h"
#include "DefinitionPopupFixture.h"
#include "JournalViewFixture.h"
#include "OwnProcessEar.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"

#include "app/MainWindow.h"
#include "services/ai/AISwitch.h"
#include "views/card/AddToJournalButton.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/InlineDefinitionView.h"
#include "views/card/MeaningList.h"
#include "views/mainwindow/MainWindowView.h"
#include "views/mainwindow/TabBarButton.h"

#include <QDeadlineTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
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

    void journalSearchTellsItsCountOnceSettled();
    void addButtonDescriptionFollowsTheAdd();
    void definitionViewsDescribeNothingTheirNamesSay();
    void addIsToldAsItFailsAndAsItLands_data();
    void addIsToldAsItFailsAndAsItLands();
    void wordTabsOffTheStripAreNotShowing();
    void longCardToldAsAReaderReadsIt();

private:
    QString m_python;
};

namespace {
const char* const treeScript = QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-tree.py";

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

// A notification coming into sight: what a reader speaks wherever its focus is.
bool isNotice(const Event& event)
{
    return event.value("type").toString() == "object:state-changed:showing" && event.value("detail1").toInt() == 1 &&
           event.value("role").toString() == "notification";
}

// A notice of these words.
std::function<bool(const Event&)> noticeOf(const QString& words)
{
    return [words](const Event& event) { return isNotice(event) && event.value("name").toString() == words; };
}

// The words of the notices among the events, in order.
QStringList notices(const QList<Event>& events)
{
    QStringList found;
    for (const Event& event : events) {
        if (isNotice(event)) {
            found << event.value("name").toString();
        }
    }
    return found;
}

// The app's tree as the tree script gives it, read while this process answers.
QJsonObject readTree(const QString& python)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(python, {QString::fromUtf8(treeScript), QString::number(QCoreApplication::applicationPid())});
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 180000)) {
        reader.kill();
        reader.waitForFinished(10000);
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value("application").toObject();
}

// Every object of the tree whose name is one of names, by name: whether it showed.
void showingByName(const QJsonObject& node, const QSet<QString>& names, QMap<QString, bool>& found)
{
    const QString name = node.value("name").toString();
    if (names.contains(name)) {
        found.insert(name, node.value("states").toArray().contains("showing"));
    }
    for (const QJsonValue& child : node.value("children").toArray()) {
        showingByName(child.toObject(), names, found);
    }
}

// Whether some part of the widget lies in its parents' bounds up to the
// window, which is what shows of a widget in a scrolling row.
bool inSight(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect area(widget->mapTo(window, QPoint()), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        area &= QRect(up->mapTo(window, QPoint()), up->size());
    }
    return !area.isEmpty();
}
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

// Typing in the journal's search, a reader in the field hears the number of
// rows listed once the typing rests (a notification shows, which readers
// speak wherever the focus is): once for a burst of keys, not at all while
// the number stays. And no name is told changed that did not change: not
// the count's while it stays, nor the hidden "No results for" line's, nor
// either at a sort.
void TestViewsAccessibilityBus::journalSearchTellsItsCountOnceSettled()
{
    openView();
    addFiveFruits();
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    auto* field = m_view->findChild<QLineEdit*>("journalSearchField");
    auto* settle = m_view->findChild<QTimer*>("journalSearchSettle");
    QVERIFY(field && settle);
    // Whatever the rest after the last key brings has been told once the wait is over.
    const auto rest = [settle] { return QTest::qWaitFor([settle] { return !settle->isActive(); }, 60000); };
    // The fruits' own changes of the count are not the search's to tell, and
    // are over before the reader listens.
    QVERIFY(rest());
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {"Search words", "text"}, "ready"), "the reader found no search field");
    QTRY_VERIFY(field->hasFocus());

    const auto nameChanges = [](const QList<Event>& events) {
        QStringList found;
        for (const Event& event : events) {
            if (isNameChange(event)) {
                found << event.value("role").toString() + ": " + event.value("name").toString();
            }
        }
        found.sort();
        return found;
    };

    // A burst of keys: four rows hold an "a", two an "an"; the count is told
    // once, as it stands when the keys stop.
    QTest::keyClicks(field, "an");
    QList<Event> heard = reader.until(noticeOf("2 entries"));
    QVERIFY2(!heard.isEmpty() && noticeOf("2 entries")(heard.last()), qPrintable(describe(heard)));
    QVERIFY2(notices(heard) == QStringList{"2 entries"}, qPrintable(describe(heard)));

    // A sort changes no count, and "g" leaves one row: only the count's
    // name changes, once.
    QHeaderView* header = m_view->table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(JournalTableModel::WordColumn) + 5, header->height() / 2));
    QTRY_COMPARE(wordsInOrder(), (QStringList{"banana", "mango"}));
    field->setFocus(Qt::MouseFocusReason); // the click took the keyboard to the header
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(rest());
    QTest::keyClicks(field, "g");
    heard = reader.until(noticeOf("1 entry"));
    QVERIFY2(!heard.isEmpty() && noticeOf("1 entry")(heard.last()), qPrintable(describe(heard)));
    QVERIFY2(notices(heard) == QStringList{"1 entry"}, qPrintable(describe(heard)));
    QVERIFY2(nameChanges(heard) == (QStringList{"label: 1 entry", "notification: 1 entry"}),
             qPrintable(describe(heard)));

    // "o" keeps the one row: nothing is told. "x" leaves none: the count and
    // the line that now shows change, and the notice says what the line says.
    QTest::keyClicks(field, "o");
    QCOMPARE(m_view->filteredCount(), 1);
    QVERIFY(rest());
    QTest::keyClicks(field, "x");
    const QString none = QStringLiteral("No results for \"angox\"");
    heard = reader.until(noticeOf(none));
    QVERIFY2(!heard.isEmpty() && noticeOf(none)(heard.last()), qPrintable(describe(heard)));
    QCOMPARE(m_view->content(), JournalView::Content::noResults);
    QVERIFY2(notices(heard) == QStringList{none}, qPrintable(describe(heard)));
    QVERIFY2(nameChanges(heard) == (QStringList{"label: 0 entries", "label: " + none, "notification: " + none}),
             qPrintable(describe(heard)));

    // Back to one row: the line goes out of sight as it was, unchanged.
    QTest::keyClick(field, Qt::Key_Backspace);
    heard = reader.until(noticeOf("1 entry"));
    QVERIFY2(!heard.isEmpty() && noticeOf("1 entry")(heard.last()), qPrintable(describe(heard)));
    QCOMPARE(m_view->content(), JournalView::Content::table);
    QVERIFY2(nameChanges(heard) == (QStringList{"label: 1 entry", "notification: 1 entry"}),
             qPrintable(describe(heard)));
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
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {"Add definition 1 of run (noun) to Journal", "push button"}, "ready"),
             "the reader found no add button");
    const QJsonObject ready = reader.first();
    QCOMPARE(ready.value("description").toString(), QStringLiteral("Add this definition to Journal"));

    auto* button = card->findChildren<AddToJournalButton*>(QStringLiteral("addButton")).first();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_COMPARE(calls.size(), 1);
    const QString added = QStringLiteral("Added to Journal: definition 1 of run (noun)");
    const QList<Event> heard = reader.until(
        [&added](const Event& event) { return isNameChange(event) && event.value("name").toString() == added; });
    QVERIFY2(!heard.isEmpty() && heard.last().value("name").toString() == added, qPrintable(describe(heard)));
    // Its name says it was added: no description says so again.
    QCOMPARE(heard.last().value("description").toString(), QString());
}

// In the card and in the inline view (a word tab's, the Watch panel's), no
// part is described by words its name already says: not the speaker button
// by its tooltip, not the word by its own text, not an add button by what
// became of its add.
void TestViewsAccessibilityBus::definitionViewsDescribeNothingTheirNamesSay()
{
    DefinitionPopupView* card = makeCard("run", DefinitionFixtures::run(), false, nullptr, JournalAddResult::stored);
    InlineDefinitionView view(
        m_ai.config, testSpeakers(),
        InlineDefinitionView::Callbacks::savingThrough([](const JournalDraft&, JournalAddDone done) {
            done({JournalAddResult::duplicate, {}});
        }),
        {});
    InlineDefinitionView::Content content;
    content.word = QStringLiteral("run");
    content.result = DefinitionFixtures::run();
    view.setContent(content);
    view.resize(500, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (QWidget* parent : {static_cast<QWidget*>(card), static_cast<QWidget*>(&view)}) {
        auto* first = parent->findChildren<AddToJournalButton*>(QStringLiteral("addButton")).first();
        first->click();
        QTRY_VERIFY(first->outcome().has_value());
    }

    // Every object of the tree: its role and name, and its description.
    QList<QPair<QString, QString>> all;
    std::function<void(const QJsonObject&)> walk = [&walk, &all](const QJsonObject& node) {
        all.append({node.value("role").toString() + ": " + node.value("name").toString(),
                    node.value("description").toString()});
        for (const QJsonValue& child : node.value("children").toArray()) {
            walk(child.toObject());
        }
    };
    walk(readTree(m_python));
    QStringList read;
    for (const auto& [named, description] : std::as_const(all)) {
        read << named + " (" + description + ")";
    }
    // The parts in question are there to be read.
    for (const QString& part : {QStringLiteral("push button: Pronounce word"), QStringLiteral("push button: Pronounce"),
                                QStringLiteral("label: run"),
                                QStringLiteral("push button: Added to Journal: definition 1 of run (noun)"),
                                QStringLiteral("push button: Already in Journal: definition 1 of run (noun)")}) {
        QVERIFY2(std::any_of(all.cbegin(), all.cend(), [&part](const auto& node) { return node.first == part; }),
                 qPrintable(part + " is not on the bus:\n" + read.join('\n')));
    }
    QStringList repeating;
    for (const auto& [named, description] : std::as_const(all)) {
        if (!description.isEmpty() && named.section(": ", 1).contains(description, Qt::CaseInsensitive)) {
            repeating << named + " (" + description + ")";
        }
    }
    QVERIFY2(repeating.isEmpty(), qPrintable(repeating.join('\n')));
}

void TestViewsAccessibilityBus::addIsToldAsItFailsAndAsItLands_data()
{
    QTest::addColumn<bool>("card"); // else the inline view of a word tab
    QTest::newRow("card") << true;
    QTest::newRow("word tab") << false;
}

// An add from a card or a word tab is told when it fails and again when it
// lands: the button's new name alone is not heard (Qt tells a reader of a
// name change without its words). Each is told once, however often the
// journal repeats where the add stands, and the keyboard stays on the button.
void TestViewsAccessibilityBus::addIsToldAsItFailsAndAsItLands()
{
    QFETCH(bool, card);
    int presses = 0;
    // As the journal tells a view that asked twice for one add, a turn of the
    // event loop apart: the first try fails, the one asked again waits and
    // then lands.
    QObject turns;
    int answered = 0;
    const AddToJournalCallback journal = [&presses, &turns, &answered](const JournalDraft&,
                                                                       JournalAddDone done) {
        const QList<JournalAddNews> answers =
            ++presses == 1
                ? QList<JournalAddNews>{{JournalAddResult::notAdded, QStringLiteral("database is locked")},
                                        {JournalAddResult::notAdded, QStringLiteral("database is locked")}}
                : QList<JournalAddNews>{{JournalAddResult::waiting, {}},
                                        {JournalAddResult::stored, {}},
                                        {JournalAddResult::stored, {}}};
        for (int i = 0; i < answers.size(); ++i) {
            QTimer::singleShot(50 * i, &turns, [done, news = answers.at(i), &answered] {
                ++answered;
                done(news);
            });
        }
    };
    std::unique_ptr<QWidget> view;
    if (card) {
        view = std::make_unique<DefinitionPopupView>(
            m_ai.config, testSpeakers(), m_compositing, "run", DefinitionFixtures::run(), false, journal,
            [] {}, nullptr);
    } else {
        auto inlineView = std::make_unique<InlineDefinitionView>(
            m_ai.config, testSpeakers(), InlineDefinitionView::Callbacks::savingThrough(journal),
            InlineDefinitionView::Options());
        InlineDefinitionView::Content content;
        content.word = QStringLiteral("run");
        content.result = DefinitionFixtures::run();
        inlineView->setContent(content);
        inlineView->resize(500, 600);
        view = std::move(inlineView);
    }
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {"Add definition 1 of run (noun) to Journal", "push button"},
                          "ready"),
             "the reader found no add button");
    auto* button = view->findChildren<AddToJournalButton*>(QStringLiteral("addButton")).first();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));

    // A repeat the reader would hear after its notice is heard with the next press.
    const QList<std::pair<QString, int>> steps = {
        {QStringLiteral("Could not add run to Journal: database is locked"), 2},
        {QStringLiteral("run added to Journal"), 5}};
    for (const auto& [words, answersSoFar] : steps) {
        QTest::keyClick(button, Qt::Key_Space);
        const QList<Event> heard = reader.until(noticeOf(words));
        QVERIFY2(!heard.isEmpty() && noticeOf(words)(heard.last()), qPrintable(describe(heard)));
        QCOMPARE(notices(heard), QStringList{words});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
        QTRY_COMPARE(answered, answersSoFar);
    }
    QCOMPARE(presses, 2);
}

// Word tabs the strip has scrolled out of view, and their close buttons, are
// not showing to a reader; scrolled into view they are again, and a reader
// listening hears of both.
void TestViewsAccessibilityBus::wordTabsOffTheStripAreNotShowing()
{
    MainWindowState state;
    struct FakeAISwitch : AISwitch
    {
        bool isEnabled() const override { return false; }
        void setEnabled(bool) override {}
        bool hasValidConfig() const override { return false; }
    } ai;
    TabContentBuilders builders;
    builders.word = [](const QSharedPointer<DefinitionTabState>& tab, const MainWindowCallbacks&) {
        return new QLabel("word content " + tab->word());
    };
    const QStringList words{"serendipity", "ephemeral", "quintessential", "lucid",    "serene",  "vivid",
                            "gossamer",    "reverie",   "labyrinth",      "momentum", "opulent"};
    for (const QString& word : words) {
        state.addOrSelectDefinitionTab(word);
    }
    MainWindow window(state, {}, builders, ai);
    window.resize(900, 500);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    MainWindowView* view = window.view();
    QScrollBar* bar = view->tabScroller()->horizontalScrollBar();
    // The last tab, the selected one, scrolled into view.
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0 && bar->value() == bar->maximum(), 60000);

    QMap<QString, QWidget*> parts;
    for (TabBarButton* tab : view->tabButtons()) {
        if (tab->objectName() == "wordTab") {
            parts.insert(tab->title(), tab);
        }
    }
    for (QToolButton* close : view->findChildren<QToolButton*>("closeWordTab")) {
        parts.insert(close->accessibleName(), close);
    }
    QCOMPARE(parts.size(), 2 * words.size());
    const QSet<QString> names(parts.keyBegin(), parts.keyEnd());
    const auto faults = [&] {
        QMap<QString, bool> showing;
        showingByName(readTree(m_python), names, showing);
        QStringList found;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
            if (!showing.contains(it.key())) {
                found << it.key() + " is not on the bus";
            } else if (showing.value(it.key()) != inSight(it.value())) {
                found << it.key() + (inSight(it.value()) ? " is in sight, not showing" : " is out of sight, showing");
            }
        }
        return found;
    };
    QVERIFY(!inSight(parts.value("Look up - serendipity")) && inSight(parts.value("Look up - opulent")));
    QStringList found = faults();
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

    // Back to the start of the row, a reader on the Explore tab listening.
    OwnProcessEar reader;
    QVERIFY(reader.start("atspi-events.py", {"Explore", "page tab"}, "ready"));
    bar->setValue(bar->minimum());
    QVERIFY(inSight(parts.value("Look up - serendipity")) && !inSight(parts.value("Look up - opulent")));
    QMap<QString, int> told;
    const QList<Event> heard = reader.until([&told](const Event& event) {
        if (event.value("type").toString() == "object:state-changed:showing") {
            told.insert(event.value("name").toString(), event.value("detail1").toInt());
        }
        return told.value("Look up - serendipity", -1) == 1 && told.value("Close serendipity", -1) == 1 &&
               told.value("Look up - opulent", -1) == 0 && told.value("Close opulent", -1) == 0;
    });
    QVERIFY2(told.value("Look up - opulent", -1) == 0, qPrintable(describe(heard)));
    found = faults();
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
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

// A long card reaches a listening reader as the reader reads it, and no
// more, for a reader answers every word it is told with questions to this
// process: the definitions it reads whole and their add buttons come into
// sight, and the rows below the first screenful as one part; nothing is
// told of the words inside a definition on their own, nor of the names the
// rows were given as they were made. Every row is there to be read.
void TestViewsAccessibilityBus::longCardToldAsAReaderReadsIt()
{
    constexpr int count = 30;
    std::vector<Definition> definitions;
    QSet<QString> insides{QStringLiteral("Example")};
    for (int i = 1; i <= count; ++i) {
        definitions.push_back(DefinitionPopupFixture::def(QStringLiteral("sense %1").arg(i),
                                                          QStringLiteral("example %1").arg(i)));
        insides << QStringLiteral("sense %1").arg(i) << QStringLiteral("example %1").arg(i) << QString::number(i);
    }
    const DictionaryResult result =
        DefinitionPopupFixture::make(std::nullopt, {}, {DefinitionPopupFixture::meaning("noun", definitions)});
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {}, "ready"), "the reader never listened to this process");

    DefinitionPopupView* card = makeCard("word", result, false);
    QVERIFY(QTest::qWaitForWindowExposed(card));
    const QList<MeaningList*> lists = card->findChildren<MeaningList*>();
    QVERIFY(!lists.isEmpty());
    QTRY_VERIFY(std::all_of(lists.cbegin(), lists.cend(), [](const MeaningList* list) { return list->isComplete(); }));
    QWidget end;
    end.setAccessibleName(QStringLiteral("all told"));
    QAccessibleEvent shown(&end, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    const QList<Event> heard =
        reader.until([](const Event& event) { return event.value("name").toString() == "all told"; });
    QVERIFY2(!heard.isEmpty() && heard.last().value("name").toString() == "all told", qPrintable(describe(heard)));

    const auto isRowPart = [](const QString& name) {
        return name.startsWith(QLatin1String("Add definition")) || name.startsWith(QLatin1String("noun "));
    };
    const QString firstButton = QStringLiteral("Add definition 1 of word (noun) to Journal");
    const QString lastButton = QStringLiteral("Add definition %1 of word (noun) to Journal").arg(count);
    QStringList wrong;
    bool firstShown = false;
    for (const Event& event : heard) {
        const QString name = event.value("name").toString();
        const bool showing = event.value("type").toString() == "object:state-changed:showing";
        firstShown = firstShown || (showing && name == firstButton);
        if (insides.contains(name) || (isNameChange(event) && isRowPart(name)) || (showing && name == lastButton)) {
            wrong << describe(event);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    QVERIFY2(firstShown, qPrintable(describe(heard)));

    QMap<QString, bool> found;
    showingByName(readTree(m_python),
                  {lastButton, QStringLiteral("noun %1: sense %1. Example: example %1").arg(count)}, found);
    QCOMPARE(found.size(), 2);
    QVERIFY(std::all_of(found.cbegin(), found.cend(), [](bool showing) { return showing; }));
}

#include "TestViewsAccessibilityBus.moc"
