/*
 * Tests the inline definition view by giving it Content records and inspecting the child widgets
 * it builds, found by object name and property. Helpers at the top do four jobs: build a Content
 * for the word "hello", name the body that exists, list the result body's sections in child order,
 * and gather a section's add-to-journal buttons by the rowKey of each definition row. Each test
 * builds a view from the shared AI configuration fixture, the test speakers, four journal
 * callbacks and a pair of height options. It then calls setContent and checks the widgets, the
 * arguments the callbacks receive, the journal store or the reported height. The AI fixture lives
 * for the whole test case, and the tests that switch AI on switch it off again at their end.
 */
#include "TestSpeakers.h"
#include "AIConfigFixture.h"
#include "DefinitionFixtures.h"
#include "TestEnvironment.h"

#include "services/journal/JournalStorage.h"
#include "views/card/AddToJournalButton.h"
#include "views/card/AddedDefinitions.h"
#include "views/card/MeaningList.h"
#include "views/widgets/GradientLabel.h"
#include "views/card/InlineDefinitionView.h"
#include "views/widgets/Symbols.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// Registering Content as a metatype is what lets it be a column in the QTest data tables below,
// through addColumn and QFETCH.
Q_DECLARE_METATYPE(InlineDefinitionView::Content)

namespace {
using Content = InlineDefinitionView::Content;

// With the defaults, content(x) is a finished lookup with result x and no error.
// content(std::nullopt, true) is a lookup that is still running and has no result yet.
Content content(std::optional<DictionaryResult> result, bool loading = false, std::optional<QString> error = {})
{
    Content c;
    c.word = QStringLiteral("hello");
    c.result = std::move(result);
    c.isLoading = loading;
    c.errorMessage = std::move(error);
    return c;
}

// The three names are checked in this order, and the first one found wins. The result is empty
// when the view built none of them, as for content with no main result, no loading flag and no
// error.
QString bodyName(const QWidget& view)
{
    for (const char* name : {"loadingBody", "errorBody", "resultBody"}) {
        if (view.findChild<QWidget*>(name))
            return QString::fromLatin1(name);
    }
    return QString();
}

// The section widgets of the result body, top to bottom.
QStringList sectionOrder(const QWidget& view)
{
    QStringList order;
    const QWidget* body = view.findChild<QWidget*>("resultBody");
    if (!body)
        return order;
    // The children's creation order is taken as the top-to-bottom order. An extra section is
    // written as its sourceKey, with "+divider" added when hasTopDivider is true, e.g.
    // "wiktionary+divider".
    for (const QObject* child : body->children()) {
        const QString name = child->objectName();
        if (name == "mainSection" || name == "aiSection")
            order << name;
        else if (name == "extraSection")
            order << child->property("sourceKey").toString() + (child->property("hasTopDivider").toBool() ? "+divider" : "");
    }
    return order;
}

QList<AddToJournalButton*> buttonsIn(const QWidget& view, const QString& sectionKey)
{
    QList<AddToJournalButton*> buttons;
    for (QWidget* row : view.findChildren<QWidget*>("definitionRow")) {
        const QString key = row->property("rowKey").toString();
        // An empty key selects the main result's rows, whose rowKey has exactly one colon, as in
        // "noun:0". Any other key selects rows whose rowKey begins with that key and a colon, as
        // in "wiktionary:noun:0".
        const bool inSection = sectionKey.isEmpty() ? key.count(':') == 1 : key.startsWith(sectionKey + ':');
        if (inSection)
            buttons << row->findChildren<AddToJournalButton*>();
    }
    return buttons;
}
} // namespace

// The inline view on the offscreen platform: which state its inputs give,
// its sections and their keys, what its buttons pass on and its height report.
class TestInlineDefinitionView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void bodyFollowsTheInputs_data();
    void bodyFollowsTheInputs();
    void sectionsAndDividers_data();
    void sectionsAndDividers();
    void addButtonsCarryTheirSourceAndKeepKeysApart();
    void extraRowsNeedTheSourceCallback();
    void aiSectionStates_data();
    void aiSectionStates();
    void heightReport();
    void heightReportInAnyOrder_data();
    void heightReportInAnyOrder();
    void addingStoresExactlyOneJournalRow();
    void buttonsOverOneSaveCarryTheirTags();
    void textColoursFollowTheHostPalette_data();
    void textColoursFollowTheHostPalette();

private:
    // One fixture serves every test: it is created in initTestCase and released in
    // cleanupTestCase. Its config is what each view reads to decide whether an AI section exists.
    std::unique_ptr<AIConfigFixture> m_ai;
};

void TestInlineDefinitionView::initTestCase()
{
    m_ai = std::make_unique<AIConfigFixture>();
}

void TestInlineDefinitionView::cleanupTestCase()
{
    m_ai.reset();
}

void TestInlineDefinitionView::bodyFollowsTheInputs_data()
{
    // Each row pairs an input with the object name of the body it should give, or an empty name
    // when no body should exist.
    QTest::addColumn<Content>("input");
    QTest::addColumn<QString>("body");
    const auto hello = DefinitionFixtures::hello();
    QTest::newRow("loading beats error and result") << content(hello, true, QString("failed")) << "loadingBody";
    QTest::newRow("error beats result") << content(hello, false, QString("No definition found")) << "errorBody";
    QTest::newRow("result") << content(hello) << "resultBody";
    QTest::newRow("system dictionary result") << content(DefinitionFixtures::run()) << "resultBody";
    Content extrasOnly = content(std::nullopt);
    extrasOnly.wiktionaryResult = hello;
    // An extra source result and an AI insight without a main result must still give no body.
    extrasOnly.aiInsight = AIWordInsight{std::nullopt, "x", std::nullopt, {}, {}};
    QTest::newRow("extras without a main result") << extrasOnly << QString();
}

void TestInlineDefinitionView::bodyFollowsTheInputs()
{
    QFETCH(Content, input);
    QFETCH(QString, body);
    // Only the first callback is set, and it answers "stored" at once. The other three are null,
    // and the empty last argument leaves the view's options at their defaults.
    InlineDefinitionView view(m_ai->ai.config, testSpeakers(),
                              {[](const JournalDraft&, JournalAddDone done) {
                                   done({JournalAddResult::stored, {}});
                               },
                               nullptr, nullptr, nullptr},
                              {});
    view.setContent(input);
    view.show();
    QCOMPARE(bodyName(view), body);
    // Without a body, the extra and AI sections must not exist either, although the content
    // carries data for both.
    if (body.isEmpty()) {
        QVERIFY(!view.findChild<QWidget*>("extraSection"));
        QVERIFY(!view.findChild<QWidget*>("aiSection"));
    }
    if (body == "errorBody")
        QCOMPARE(view.findChild<QLabel*>("errorText")->text(), QStringLiteral("No definition found"));
    // A word that was not found has nothing to pronounce.
    QCOMPARE(view.findChild<QToolButton*>("pronounceButton")->isVisibleTo(&view), body != "errorBody");
}

void TestInlineDefinitionView::sectionsAndDividers_data()
{
    QTest::addColumn<bool>("aiConfigured");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("footers");
    // The main section comes first and the AI section second, when there is one. Each extra
    // section follows with its divider. The footers are listed in the order findChildren returns
    // the sourceLabel and aiProvider labels.
    QTest::newRow("AI configured") << true
                                   << QStringList{"mainSection", "aiSection", "wiktionary+divider",
                                                  "freedict+divider"}
                                   << QStringList{"WordNet", "OpenAI (ChatGPT)", "Wiktionary", "Free Dictionary API"};
    QTest::newRow("AI not configured") << false
                                       << QStringList{"mainSection", "wiktionary+divider", "freedict+divider"}
                                       << QStringList{"WordNet", "Wiktionary", "Free Dictionary API"};
}

// Each section ends with the footer naming its source. A header 5 px under
// the footer above read as its continuation; every section now opens with
// the same divider, so each footer has the same room below it as the first.
void TestInlineDefinitionView::sectionsAndDividers()
{
    QFETCH(bool, aiConfigured);
    QFETCH(QStringList, order);
    QFETCH(QStringList, footers);
    // The AI switch is set before the view is built, so the first layout already reflects it.
    m_ai->setEnabled(aiConfigured);
    Content c = content(DefinitionFixtures::run());
    c.wiktionaryResult = DefinitionFixtures::hello();
    c.freeDictApiResult = DefinitionFixtures::iceCream();
    c.aiInsight = AIWordInsight{std::nullopt, "To move fast.", std::nullopt, {}, {}};
    InlineDefinitionView view(m_ai->ai.config, testSpeakers(), {nullptr, nullptr, nullptr, nullptr}, {});
    view.setContent(c);
    QCOMPARE(sectionOrder(view), order);

    // The view is made tall enough that every section is laid out and shown, which makes the
    // geometry below meaningful.
    view.resize(440, 1800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QWidget* body = view.findChild<QWidget*>("resultBody");
    QList<const QWidget*> sections;
    for (const QObject* child : body->children()) {
        if (child->isWidgetType() && !child->objectName().isEmpty())
            sections << static_cast<const QWidget*>(child);
    }
    QCOMPARE(sections.size(), order.size());
    // Waiting for the last section's title to be visible ensures the layout has reached the bottom
    // before any gap is measured.
    QTRY_VERIFY(sections.last()->findChild<QWidget*>("sectionTitle")->isVisible());
    // From the bottom of one section (its footer) to the next section's title.
    for (qsizetype i = 1; i < sections.size(); ++i) {
        const QWidget* title = sections.at(i)->findChild<QWidget*>("sectionTitle");
        QVERIFY(title);
        // geometry().bottom() is the last pixel row of the section above, hence the +1. For
        // example, a bottom at 199 and a title at y 230 in body coordinates give a gap of 30,
        // which lies inside 29..31.
        const int gap = title->mapTo(body, QPoint()).y() - (sections.at(i - 1)->geometry().bottom() + 1);
        QVERIFY2(gap >= 29 && gap <= 31, qPrintable(QStringLiteral("%1 px above %2")
                                                        .arg(gap)
                                                        .arg(order.at(i))));
    }

    QStringList shown;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->objectName() == "sourceLabel" || label->objectName() == "aiProvider")
            shown << label->text();
    }
    // The main footer names the result's source; extra sections always name themselves.
    QCOMPARE(shown, footers);

    // Switching AI on or off re-lays the sections at once.
    m_ai->setEnabled(!aiConfigured);
    // Toggling the switch on a view that already exists must add or remove the AI section without
    // a new setContent.
    QCOMPARE(sectionOrder(view).contains("aiSection"), !aiConfigured);
    // AI is left off, so later tests start from the same state.
    m_ai->setEnabled(false);
}

void TestInlineDefinitionView::addButtonsCarryTheirSourceAndKeepKeysApart()
{
    // The main callback records definition, part of speech and example. The source callback
    // records the source first as well. Both answer "stored" synchronously, so the checks right
    // after each click need no waiting.
    QStringList mainCall, sourceCall;
    InlineDefinitionView view(m_ai->ai.config, testSpeakers(),
                              {[&](const JournalDraft& d, JournalAddDone done) {
                                   mainCall = {d.definition, d.partOfSpeech, d.example};
                                   done({JournalAddResult::stored, {}});
                               },
                               [&](const JournalDraft& d, JournalAddDone done) {
                                   sourceCall = {d.source, d.definition, d.partOfSpeech, d.example};
                                   done({JournalAddResult::stored, {}});
                               },
                               nullptr, nullptr},
                              {});
    Content c = content(DefinitionFixtures::iceCream());
    c.wiktionaryResult = DefinitionFixtures::iceCream();
    view.setContent(c);

    QList<AddToJournalButton*> main = buttonsIn(view, QString());
    QList<AddToJournalButton*> wiktionary = buttonsIn(view, "wiktionary");
    QCOMPARE(main.size(), 1);
    QCOMPARE(wiktionary.size(), 1);
    // Before any click, the main button has no tooltip.
    QCOMPARE(main[0]->toolTip(), QString());

    main[0]->click();
    QCOMPARE(mainCall, (QStringList{"frozen dessert containing cream and sugar and flavoring", "noun",
                                    "\"she had a bowl of vanilla ice cream\""}));
    // The same meaning is marked under different keys: "noun:0" for the main section and
    // "wiktionary:noun:0" for Wiktionary. Adding one therefore leaves the other button enabled.
    QVERIFY(view.addedDefinitions().contains("noun:0"));
    QVERIFY(!view.addedDefinitions().contains("wiktionary:noun:0"));
    QVERIFY(!main[0]->isEnabled());
    QCOMPARE(main[0]->symbolSize(), 18);
    QVERIFY(wiktionary[0]->isEnabled());

    wiktionary[0]->click();
    QCOMPARE(sourceCall, (QStringList{"Wiktionary", "frozen dessert containing cream and sugar and flavoring", "noun",
                                      "\"she had a bowl of vanilla ice cream\""}));
    QVERIFY(view.addedDefinitions().contains("wiktionary:noun:0"));

    // Marks belong to the view, not to its inputs.
    view.setContent(c);
    QVERIFY(!buttonsIn(view, QString())[0]->isEnabled());
}

void TestInlineDefinitionView::extraRowsNeedTheSourceCallback()
{
    // Only onAddToJournal is given. Extra sections then build their rows but give them no add
    // buttons.
    InlineDefinitionView view(m_ai->ai.config, testSpeakers(),
                              {[](const JournalDraft&, JournalAddDone done) {
                                   done({JournalAddResult::stored, {}});
                               },
                               nullptr, nullptr, nullptr},
                              {});
    Content c = content(DefinitionFixtures::hello());
    c.wiktionaryResult = DefinitionFixtures::run();
    c.freeDictApiResult = DefinitionFixtures::iceCream();
    view.setContent(c);
    QCOMPARE(buttonsIn(view, QString()).size(), 2);
    QCOMPARE(buttonsIn(view, "wiktionary").size(), 0);
    QCOMPARE(buttonsIn(view, "freedict").size(), 0);
    // 2 + 6 + 1 counts the rows of the three sections. hello gives the 2 main rows checked above,
    // and ice cream gives one row as it does in the main section elsewhere, so run accounts for
    // the remaining 6, shown without buttons.
    QCOMPARE(view.findChildren<QWidget*>("definitionRow").size(), 2 + 6 + 1);
}

void TestInlineDefinitionView::aiSectionStates_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("hasInsight");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<bool>("withRetry");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("retryShown");

    // The precedence rows: loading hides an insight, an insight hides an error, and an empty error
    // string still counts as an error. The retry button appears only when an error shows and a
    // retry callback was given.
    QTest::newRow("loading hides an insight") << true << true << std::optional<QString>() << true << "aiLoading" << false;
    QTest::newRow("insight hides a message") << false << true << std::optional<QString>("boom") << true << "aiInsight" << false;
    QTest::newRow("header alone") << false << false << std::optional<QString>() << true << "" << false;
    QTest::newRow("empty message is a message") << false << false << std::optional<QString>("") << true << "aiError" << true;
    QTest::newRow("no retry without callback") << false << false << std::optional<QString>("x") << false << "aiError" << false;
}

void TestInlineDefinitionView::aiSectionStates()
{
    QFETCH(bool, loading);
    QFETCH(bool, hasInsight);
    QFETCH(std::optional<QString>, error);
    QFETCH(bool, withRetry);
    QFETCH(QString, shown);
    QFETCH(bool, retryShown);

    m_ai->setEnabled(true);
    int retries = 0;
    QStringList aiCall;
    InlineDefinitionView view(
        m_ai->ai.config, testSpeakers(),
        {nullptr, nullptr,
         [&](const JournalDraft& d, JournalAddDone done) {
             aiCall = {d.definition, d.partOfSpeech, d.example, d.notes};
             done({JournalAddResult::stored, {}});
         },
         withRetry ? std::function<void()>([&] { ++retries; }) : std::function<void()>()},
        {});
    Content c = content(DefinitionFixtures::hello());
    c.aiLoading = loading;
    c.aiError = error;
    if (hasInsight)
        c.aiInsight = AIWordInsight{QString(""), "A greeting.", QString(""), {}, {"goodbye"}};
    view.setContent(c);

    // Exactly the expected one of the three AI widgets exists. When shown is empty, none of them
    // does.
    for (const char* name : {"aiLoading", "aiInsight", "aiError"})
        QCOMPARE(view.findChild<QWidget*>(name) != nullptr, shown == name);
    auto* retry = view.findChild<QPushButton*>("aiRetryButton");
    QCOMPARE(retry != nullptr, retryShown);
    if (retry) {
        retry->click();
        QCOMPARE(retries, 1);
    }
    if (shown == "aiInsight") {
        // An empty part of speech or example shows nothing and passes the empty text.
        QVERIFY(!view.findChild<GradientLabel*>("aiPartOfSpeech"));
        QVERIFY(!view.findChild<QLabel*>("aiExample"));
        auto* add = view.findChild<AddToJournalButton*>("aiAddButton");
        QCOMPARE(add->toolTip(), QString());
        add->click();
        QCOMPARE(aiCall, (QStringList{"A greeting.", "", "", "Antonyms: goodbye"}));
        QVERIFY(!add->isEnabled());
    }
    m_ai->setEnabled(false);
}

void TestInlineDefinitionView::heightReport()
{
    // With the options {300, true}, the reported height is capped at 300. The short ice cream
    // entry must report between 100 and 300 and take that height. The long run entry is held at
    // exactly 300.
    InlineDefinitionView shortView(m_ai->ai.config, testSpeakers(), {nullptr, nullptr, nullptr, nullptr}, {300, true});
    QSignalSpy reports(&shortView, &InlineDefinitionView::contentHeightChanged);
    shortView.resize(480, 600);
    shortView.setContent(content(DefinitionFixtures::iceCream()));
    shortView.show();
    QVERIFY(shortView.reportedHeight() > 100);
    QVERIFY(shortView.reportedHeight() < 300);
    QCOMPARE(shortView.height(), shortView.reportedHeight());
    // The last contentHeightChanged signal carries the same value that reportedHeight returns.
    QCOMPARE(reports.last().first().toInt(), shortView.reportedHeight());

    InlineDefinitionView longView(m_ai->ai.config, testSpeakers(), {nullptr, nullptr, nullptr, nullptr}, {300, true});
    longView.resize(480, 600);
    longView.setContent(content(DefinitionFixtures::run()));
    longView.show();
    QCOMPARE(longView.reportedHeight(), 300);
    QCOMPARE(longView.height(), 300);

    // With default options, the view reports 0 and emits no height signal at all.
    InlineDefinitionView filling(m_ai->ai.config, testSpeakers(), {nullptr, nullptr, nullptr, nullptr}, {});
    QSignalSpy none(&filling, &InlineDefinitionView::contentHeightChanged);
    filling.setContent(content(DefinitionFixtures::run()));
    QCOMPARE(filling.reportedHeight(), 0);
    QCOMPARE(none.count(), 0);
}

void TestInlineDefinitionView::heightReportInAnyOrder_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("content, resize, show") << QStringList{"content", "resize", "show"};
    QTest::newRow("content, show, resize") << QStringList{"content", "show", "resize"};
    QTest::newRow("show, content") << QStringList{"show", "content"};
    QTest::newRow("show, content, resize") << QStringList{"show", "content", "resize"};
    QTest::newRow("resize, show, content") << QStringList{"resize", "show", "content"};
    QTest::newRow("show, resize, content") << QStringList{"show", "resize", "content"};
}

// A host sets the content when its lookup ends, often after the view is on
// screen: the height must follow whatever the order of content, show and resize.
void TestInlineDefinitionView::heightReportInAnyOrder()
{
    QFETCH(QStringList, steps);
    // Any Qt warning about negative sizes now fails the test, whichever order of steps caused it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Negative sizes")));
    QWidget host;
    host.setFixedWidth(520);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new InlineDefinitionView(m_ai->ai.config, testSpeakers(), {nullptr, nullptr, nullptr, nullptr}, {300, true});
    // AlignTop makes the layout give the view its own height instead of stretching it to the
    // host's height, so height() can follow the report.
    layout->addWidget(view, 0, Qt::AlignTop);
    QSignalSpy reports(view, &InlineDefinitionView::contentHeightChanged);
    for (const QString& step : steps) {
        if (step == "content")
            view->setContent(content(DefinitionFixtures::iceCream()));
        else if (step == "show")
            host.show();
        else
            host.resize(520, 640);
    }
    // The QTRY forms are used because the report may arrive only after the show and resize events
    // have been processed.
    QTRY_VERIFY(view->reportedHeight() > 100);
    QVERIFY2(view->reportedHeight() < 300, qPrintable(QString::number(view->reportedHeight())));
    QTRY_COMPARE(view->height(), view->reportedHeight());
    // Every height emitted on the way must be non-negative, not only the final one.
    for (const QList<QVariant>& report : reports)
        QVERIFY2(report.first().toInt() >= 0, "a negative height was reported");

    // Later content on screen: the report follows it up to the cap and back.
    view->setContent(content(DefinitionFixtures::run()));
    QTRY_COMPARE(view->reportedHeight(), 300);
    QTRY_COMPARE(view->height(), 300);
    // A lookup that is still running, with no result, must shrink the report well below the cap.
    view->setContent(content(std::nullopt, true));
    QTRY_VERIFY(view->reportedHeight() < 200);
    QTRY_COMPARE(view->height(), view->reportedHeight());
}

void TestInlineDefinitionView::addingStoresExactlyOneJournalRow()
{
    QTemporaryDir dir;
    JournalStorage journal(dir.filePath("journal.db"));
    // The storage opens its file asynchronously, so the test waits for it before adding anything.
    QTRY_VERIFY(journal.hasLoaded());
    // What a host does: adds the word and the tag, and passes the store's answer on.
    const QString word = QStringLiteral("hello");
    // host(tag) returns a callback that ignores the draft's source and stores the entry under the
    // fixed tag. The source callback below stores it under d.source instead.
    auto host = [&](const QString& tag) {
        return [&journal, word, tag](const JournalDraft& d, JournalAddDone done) {
            journal.addEntry(WordEntry::make(word, d.definition, d.partOfSpeech, d.example, QString(), tag),
                             std::move(done));
        };
    };
    InlineDefinitionView::Callbacks callbacks;
    callbacks.onAddToJournal = host(QStringLiteral("NOAD"));
    callbacks.onAddToJournalWithSource = [&journal, word](const JournalDraft& d, JournalAddDone done) {
        journal.addEntry(WordEntry::make(word, d.definition, d.partOfSpeech, d.example, QString(), d.source),
                         std::move(done));
    };
    Content c = content(DefinitionFixtures::hello());
    c.freeDictApiResult = DefinitionFixtures::iceCream();

    InlineDefinitionView first(m_ai->ai.config, testSpeakers(), callbacks, {});
    first.setContent(c);
    buttonsIn(first, "freedict")[0]->click();
    // savedEntries counts only the rows the store has written, so waiting for it shows the add
    // really reached the file.
    QTRY_COMPARE(journal.savedEntries().size(), 1);
    // A click on the disabled button must not call the callback. processEvents lets any queued add
    // run before the count is checked.
    buttonsIn(first, "freedict")[0]->click(); // disabled now: no second row
    QCoreApplication::processEvents();
    QCOMPARE(journal.entries().size(), 1);
    QCOMPARE(journal.entries().first().source, std::optional<QString>("Free Dictionary API"));
    QCOMPARE(journal.entries().first().word, word);

    buttonsIn(first, QString())[0]->click();
    QTRY_COMPARE(journal.savedEntries().size(), 2);
    // entries() lists the newest entry first, so the row just added is the one tagged "NOAD".
    QCOMPARE(journal.entries().first().source, std::optional<QString>("NOAD"));

    // A new view offers the button again; the store answers "duplicate" and the button says so.
    InlineDefinitionView second(m_ai->ai.config, testSpeakers(), callbacks, {});
    second.setContent(c);
    AddToJournalButton* again = buttonsIn(second, QString())[0];
    QVERIFY(again->isEnabled());
    again->click();
    QTRY_COMPARE(again->outcome(), std::optional(JournalAddResult::duplicate));
    QCOMPARE(journal.entries().size(), 2);
    QCOMPARE(again->toolTip(), QStringLiteral("Already in Journal"));
}

void TestInlineDefinitionView::textColoursFollowTheHostPalette_data()
{
    QTest::addColumn<bool>("darkHost");
    QTest::newRow("application palette") << false;
    QTest::newRow("dark host") << true;
}

// A host hands the view light text on a dark palette; every text, also the
// rows built after the first paint and an icon recoloured after a click,
// follows it. Without a palette of its own the view keeps the application's.
void TestInlineDefinitionView::textColoursFollowTheHostPalette()
{
    QFETCH(bool, darkHost);
    QWidget host;
    host.resize(520, 700);
    if (darkHost) {
        QPalette dark = host.palette();
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Window, QColor(20, 20, 31));
        host.setPalette(dark);
    }
    // In the dark case, text must become white. Otherwise it must keep the application palette's
    // WindowText colour.
    const QColor expected = darkHost ? QColor(Qt::white) : QApplication::palette().color(QPalette::WindowText);
    // In the application-palette case, the expected colour must differ from white, so the dark
    // case proves something.
    QVERIFY(expected.rgb() != QColor(Qt::white).rgb() || darkHost);

    InlineDefinitionView::Callbacks callbacks;
    callbacks.onAddToJournal = [](const JournalDraft&, JournalAddDone done) {
        done({JournalAddResult::duplicate, {}});
    };
    // This view has a parent and the options {520, true}. Its only callback answers "duplicate",
    // to drive the icon check below.
    auto* view = new InlineDefinitionView(m_ai->ai.config, testSpeakers(), callbacks, {520, true}, &host);
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(view);
    Content c = content(DefinitionFixtures::run()); // long: rows follow after the first paint
    c.word = QStringLiteral("run");
    view->setContent(c);
    host.show();
    // MeaningList builds the long entry's rows after the first paint. The check waits until it is
    // complete, so the late rows are inspected too.
    QTRY_VERIFY(view->findChild<MeaningList*>() && view->findChild<MeaningList*>()->isComplete());

    int checked = 0;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        // Brand-coloured numbers and badges keep their colour in every scheme.
        if (label->palette().color(QPalette::WindowText).hsvSaturation() > 60)
            continue;
        QVERIFY2(label->palette().color(QPalette::WindowText).rgb() == expected.rgb(),
                 qPrintable(label->objectName() + QLatin1Char(' ') + label->text() + QLatin1Char(' ') +
                            label->palette().color(QPalette::WindowText).name()));
        ++checked;
    }
    // More than ten labels must be checked, so the loop cannot pass with nothing compared.
    QVERIFY(checked > 10);

    // "Already in Journal": the check mark in the secondary colour, the host's text at half strength.
    AddToJournalButton* add = buttonsIn(*view, QString()).first();
    add->click();
    QCOMPARE(add->outcome(), std::optional(JournalAddResult::duplicate));
    // The icon is converted to ARGB32 so pixel() returns alpha. The most opaque pixel found is
    // taken as the mark's colour, and its lightness must be within 60 of the expected text
    // colour's.
    const QImage icon = add->icon().pixmap(add->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb strongest = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) > qAlpha(strongest))
                strongest = icon.pixel(x, y);
    QVERIFY(qAlpha(strongest) > 0);
    const QColor mark = QColor::fromRgba(strongest);
    QVERIFY2(std::abs(mark.lightness() - expected.lightness()) < 60, qPrintable(mark.name()));
}

// A host with one journal save: each button's draft reaches it under the tag
// the button stands for, an extra section's under that section's source.
void TestInlineDefinitionView::buttonsOverOneSaveCarryTheirTags()
{
    QStringList sources;
    // savingThrough builds every callback from the single save function. The tag each callback
    // puts into draft.source is what the final comparison checks.
    const auto callbacks = InlineDefinitionView::Callbacks::savingThrough(
        [&sources](const JournalDraft& draft, JournalAddDone done) {
            sources.append(draft.source);
            done({JournalAddResult::stored, {}});
        });
    Content c = content(DefinitionFixtures::hello());
    c.freeDictApiResult = DefinitionFixtures::iceCream();
    InlineDefinitionView view(m_ai->ai.config, testSpeakers(), callbacks, {});
    view.setContent(c);
    buttonsIn(view, QString())[0]->click();
    buttonsIn(view, "freedict")[0]->click();
    QTRY_COMPARE(sources.size(), 2);
    JournalDraft insight;
    insight.source = QStringLiteral("Wiktionary");
    // The AI callback is called directly with a draft whose source is "Wiktionary". The recorded
    // "AI" shows that the callback replaces whatever source the draft carried.
    callbacks.onAddAIToJournal(insight, [](const JournalAddNews&) {});
    QCOMPARE(sources, (QStringList{"NOAD", "Free Dictionary API", "AI"}));
}

QUILLOMARCH_GUITEST_MAIN(TestInlineDefinitionView)
#include "TestInlineDefinitionView.moc"
