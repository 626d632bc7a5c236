/*
 * Qt Test cases that build the definition card through the shared fixture's makeCard, or construct
 * it directly, then drive it with clicks, key presses and a loopback HTTP server and check its
 * widgets by object name, symbol property, tool tip and accessible name. The two helpers gather
 * labels and add buttons in the order findChildren returns them, and the tests index into that
 * order to pick a row. The data-driven slots pair with a _data slot whose columns they QFETCH
 * under the same names and types. Add calls reach a test through the QList<AddCall> handed to
 * makeCard, together with the answer the host gives.
 */
#include "TestSpeakers.h"
#include "DefinitionFixtures.h"
#include "DefinitionPopupFixture.h"
#include "FakeAudioPlayer.h"
#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "services/speech/PronunciationPlayer.h"
#include "utilities/Settings.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/card/AddToJournalButton.h"
#include "views/card/AddedDefinitions.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/MeaningList.h"
#include "views/widgets/GradientLabel.h"
#include "views/card/PhraseBadge.h"
#include "views/widgets/Symbols.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

// QTest columns and QFETCH need their type registered with the meta-type system, so without this
// declaration the std::optional<DictionaryResult> columns below would not compile.
Q_DECLARE_METATYPE(std::optional<DictionaryResult>)

using DefinitionPopupFixture::AddCall;
using DefinitionPopupFixture::def;
using DefinitionPopupFixture::make;
using DefinitionPopupFixture::meaning;

namespace {
// Collects the text of every label under root with this object name; the ordered comparisons below
// depend on the order findChildren yields, and an absent name gives an empty list.
QStringList texts(const QWidget& root, const QString& objectName)
{
    QStringList out;
    for (const QLabel* label : root.findChildren<QLabel*>(objectName))
        out << label->text();
    return out;
}

// The tests address rows by index into this list, so buttons[0] is the first row's button and
// buttons[2] the third's.
QList<AddToJournalButton*> addButtons(const QWidget& root)
{
    return root.findChildren<AddToJournalButton*>(QStringLiteral("addButton"));
}
} // namespace

// The floating card on Qt's offscreen platform: what it shows for each state,
// what its buttons hand to the host and how they show the host's answer; how
// its definitions list is built and drawn has a test of its own.
class TestDefinitionPopupView : public QObject, private DefinitionPopupFixture::Cards
{
    Q_OBJECT

private slots:
    // QTest runs this once before any test slot, so the roles are installed before the
    // accessibility walks read the card.
    void initTestCase();

    void bodyFollowsTheInputs_data();
    void bodyFollowsTheInputs();
    void headerAccessory_data();
    void headerAccessory();
    void rowsShowDefinitionsAndExamples();
    void partOfSpeechOfThousandsOfLettersStaysAHeading();
    void sourceFooter_data();
    void sourceFooter();
    void addButtonsPassRawTextsAndShowTheOutcome();
    void rowsWithTheSameKeyShareTheirMark();

    void closeButtonDismisses();
    void buttonsAreNamedAndShowTheFocus();
    void addButtonsNameTheirDefinitionInEveryState();
    void addByKeyboardKeepsTheFocusAndSaysTheOutcome();
    void speakerPlaysFromNetworkOnceThenFromCache();
    void dataIsNeverMarkup();
};

void TestDefinitionPopupView::initTestCase()
{
    AccessibleRoles::install();
}

// The body column names the one body object the card must hold; an empty value means the card
// holds neither loadingBody nor resultBody.
void TestDefinitionPopupView::bodyFollowsTheInputs_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<std::optional<DictionaryResult>>("result");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("body");

    QTest::newRow("loading") << "run" << std::optional<DictionaryResult>() << true << "loadingBody";
    // Loading wins over a result that is already present: the loading body is shown, not the
    // result.
    QTest::newRow("loading hides a result") << "run" << std::optional(DefinitionFixtures::run()) << true << "loadingBody";
    QTest::newRow("result") << "run" << std::optional(DefinitionFixtures::run()) << false << "resultBody";
    QTest::newRow("shipped list phrase") << "ice cream" << std::optional(DefinitionFixtures::iceCream()) << false
                                         << "resultBody";
    QTest::newRow("empty") << "run" << std::optional<DictionaryResult>() << false << QString();
}

void TestDefinitionPopupView::bodyFollowsTheInputs()
{
    QFETCH(QString, word);
    QFETCH(std::optional<DictionaryResult>, result);
    QFETCH(bool, loading);
    QFETCH(QString, body);

    DefinitionPopupView* card = makeCard(word, result, loading);
    // Comparing the found/not-found flag to the expected name checks both directions: the expected
    // body is there and the other one is absent.
    QCOMPARE(card->findChild<QWidget*>("loadingBody") != nullptr, body == "loadingBody");
    QCOMPARE(card->findChild<QWidget*>("resultBody") != nullptr, body == "resultBody");
    QCOMPARE(texts(*card, "word"), QStringList{word});
    // A loading card still shows at least two labels, the word among them.
    if (body == "loadingBody")
        QVERIFY(card->findChildren<QLabel*>().size() >= 2);
    // The shadow margin surrounds the card on both sides, so the window is the card width plus two
    // margins.
    QCOMPARE(card->width(), DefinitionPopupView::cardWidth + 2 * DefinitionPopupView::shadowMargin);
    // The host sizes its window by this, in every state.
    QCOMPARE(card->sizeHint().width(), card->width());
    // Beyond the two shadow margins there must be more than 40 px of content, in every state
    // including the empty one.
    QVERIFY(card->sizeHint().height() > 2 * DefinitionPopupView::shadowMargin + 40);
    QCOMPARE(card->height(), card->sizeHint().height());

    // The host finishes the lookup: the same card shows the result.
    card->setContent(word, DefinitionFixtures::run(), false);
    // The same card instance switches bodies, so setContent has to remove the loading body and not
    // just add a result body.
    QVERIFY(card->findChild<QWidget*>("resultBody"));
    QVERIFY(!card->findChild<QWidget*>("loadingBody"));
}

void TestDefinitionPopupView::headerAccessory_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<std::optional<DictionaryResult>>("result");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("shown"); // "badge", the bracketed text, or empty

    // Builds a result whose only pronunciation data is two phonetics entries, with no top-level
    // phonetic and no meanings, so only the entries decide the accessory.
    const auto phonetics = [](std::optional<QString> first, std::optional<QString> second) {
        return make(std::nullopt, {Phonetic{first, std::nullopt}, Phonetic{second, std::nullopt}}, {});
    };
    QTest::newRow("phrase while loading") << "ice cream" << std::optional<DictionaryResult>() << true << "badge";
    QTest::newRow("phrase with a phonetic") << "ice cream" << std::optional(make("/aɪs/", {}, {})) << false << "badge";
    QTest::newRow("phonetic") << "hello" << std::optional(DefinitionFixtures::hello()) << false << "[həˈləʊ]";
    // An empty phonetic still shows as "[]", while a first entry without text shows nothing at all
    // even when the second entry has one, as the next row but one expects.
    QTest::newRow("empty phonetic shows brackets") << "run" << std::optional(make("", {}, {})) << false << "[]";
    QTest::newRow("first phonetics entry") << "x" << std::optional(phonetics("/a/", "/b/")) << false << "[/a/]";
    QTest::newRow("first entry without text") << "x" << std::optional(phonetics(std::nullopt, "/b/")) << false << "";
    QTest::newRow("no result") << "x" << std::optional<DictionaryResult>() << false << "";
}

void TestDefinitionPopupView::headerAccessory()
{
    QFETCH(QString, word);
    QFETCH(std::optional<DictionaryResult>, result);
    QFETCH(bool, loading);
    QFETCH(QString, shown);

    DefinitionPopupView* card = makeCard(word, result, loading);
    QWidget* accessory = card->findChild<QWidget*>("wordAccessory");
    // An empty expected value means no accessory widget, "badge" means a PhraseBadge, and any
    // other value is the exact text of a plain label.
    if (shown.isEmpty()) {
        QVERIFY(!accessory);
    } else if (shown == "badge") {
        auto* badge = qobject_cast<PhraseBadge*>(accessory);
        QVERIFY(badge);
        QCOMPARE(badge->text(), QStringLiteral("phrase"));
    } else {
        auto* label = qobject_cast<QLabel*>(accessory);
        QVERIFY(label);
        QCOMPARE(label->text(), shown);
    }
}

void TestDefinitionPopupView::rowsShowDefinitionsAndExamples()
{
    // The rows cover an example with inner quotes, an example made only of quotes, no example, a
    // meaning with no definitions, and an empty example.
    const DictionaryResult result =
        make(std::nullopt, {},
             {meaning("noun", {def("first", "\"quoted \"inner\" example\""), def("second", "\"\""), def("third")}),
              meaning("verb", {}), meaning("adjective", {def("alone", "")})});
    DefinitionPopupView* card = makeCard("word", result, false);

    QStringList headings;
    for (const GradientLabel* label : card->findChildren<GradientLabel*>("partOfSpeech"))
        headings << label->text();
    // The verb heading is shown even though that meaning has no rows.
    QCOMPARE(headings, (QStringList{"NOUN", "VERB", "ADJECTIVE"}));
    QCOMPARE(texts(*card, "definitionText"), (QStringList{"first", "second", "third", "alone"}));
    // Quotes go from the ends only; an example of quotes alone still has its line.
    QCOMPARE(texts(*card, "exampleText"), (QStringList{"quoted \"inner\" example", ""}));
    QStringList rowKeys;
    for (const QWidget* row : card->findChildren<QWidget*>("definitionRow"))
        rowKeys << row->property("rowKey").toString();
    // Row keys are the part of speech and an index that restarts in each meaning; the empty verb
    // meaning contributes no key.
    QCOMPARE(rowKeys, (QStringList{"noun:0", "noun:1", "noun:2", "adjective:0"}));
    // Numbering starts again in every meaning.
    QCOMPARE(card->findChildren<QWidget*>("definitionRow").last()->findChildren<QLabel*>().first()->text(),
             QStringLiteral("1"));
}

// A part of speech comes from outside and can be any length: its heading is
// elided within the card, and drawn.
void TestDefinitionPopupView::partOfSpeechOfThousandsOfLettersStaysAHeading()
{
    // 2000 letters of repeated "noun " followed by 3000 'w' with no break: 5000 letters in total.
    const QString partOfSpeech = QString("noun ").repeated(400) + QString(3000, 'w');
    DefinitionPopupView* card =
        makeCard("word", make(std::nullopt, {}, {meaning(partOfSpeech, {def("first")})}), false);
    auto* heading = card->findChild<GradientLabel*>("partOfSpeech");
    QVERIFY(heading);
    QCOMPARE(heading->text(), partOfSpeech.toUpper());
    QTRY_VERIFY(heading->isVisible());
    // The heading's right edge, mapped into card coordinates, must not pass the card's own width.
    QVERIFY2(heading->mapTo(card, QPoint(heading->width(), 0)).x() <= card->width(),
             qPrintable(QString::number(heading->width())));
    // The grab counts as drawn when any pixel differs from the top-left one, so a heading painted
    // as a blank fill fails.
    const QImage drawn = heading->grab().toImage();
    bool anyInk = false;
    for (int x = 0; x < drawn.width() && !anyInk; ++x) {
        for (int y = 0; y < drawn.height() && !anyInk; ++y) {
            anyInk = drawn.pixel(x, y) != drawn.pixel(0, 0);
        }
    }
    QVERIFY(anyInk);
}

void TestDefinitionPopupView::sourceFooter_data()
{
    // Both an absent list and an empty list give no footer; only the first URL is turned into a
    // label.
    QTest::addColumn<std::optional<QStringList>>("sourceUrls");
    QTest::addColumn<QString>("label");
    QTest::newRow("absent") << std::optional<QStringList>() << QString();
    QTest::newRow("empty") << std::optional(QStringList{}) << QString();
    QTest::newRow("system dictionary") << std::optional(QStringList{"macOS Dictionary"}) << "WordNet";
    QTest::newRow("only the first is labelled")
        << std::optional(QStringList{"https://en.wiktionary.org/wiki/run", "https://api.dictionaryapi.dev/x"})
        << "Wiktionary";
}

void TestDefinitionPopupView::sourceFooter()
{
    QFETCH(std::optional<QStringList>, sourceUrls);
    QFETCH(QString, label);
    DefinitionPopupView* card = makeCard("run", make(std::nullopt, {}, {meaning("noun", {def("a")})}, sourceUrls), false);
    QCOMPARE(texts(*card, "sourceLabel"), label.isEmpty() ? QStringList() : QStringList{label});
}

void TestDefinitionPopupView::addButtonsPassRawTextsAndShowTheOutcome()
{
    // For each answer from the host, the symbol, enabled state and tool tip the clicked button
    // must show afterwards.
    struct Case
    {
        JournalAddResult answer;
        QString symbol;
        bool enabledAfter;
        QString toolTip;
    };
    const QList<Case> cases{
        {JournalAddResult::stored, "checkmark.circle.fill", false, "Added to Journal"},
        {JournalAddResult::duplicate, "checkmark.circle.fill", false, "Already in Journal"},
        {JournalAddResult::notAdded, "exclamationmark.triangle.fill", true,
         "Could not save to Journal. Try again?"},
    };
    for (const Case& c : cases) {
        QList<AddCall> calls;
        DefinitionPopupView* card = makeCard("run", DefinitionFixtures::run(), false, &calls, c.answer);
        // The rows below the first screenful come once the card is drawn.
        QTRY_VERIFY(card->findChild<MeaningList*>()->isComplete());
        QList<AddToJournalButton*> buttons = addButtons(*card);
        // Once the list is complete, the fixture's word yields six add buttons, one for each
        // definition row.
        QCOMPARE(buttons.size(), 6);
        QCOMPARE(buttons[0]->toolTip(), QStringLiteral("Add this definition to Journal"));
        QCOMPARE(buttons[0]->property(Symbols::propertyName).toString(), QStringLiteral("plus.circle.fill"));

        buttons[0]->click();
        // The second click goes to the third row, which the host receives as "a race run on foot"
        // without an example.
        buttons[2]->click();
        QCOMPARE(calls.size(), 2);
        // The example reaches the host exactly as stored, quotes and all; none is the empty text.
        QCOMPARE(calls[0].definition, QStringLiteral("a score in baseball made by a runner touching all four bases safely"));
        QCOMPARE(calls[0].partOfSpeech, QStringLiteral("noun"));
        QCOMPARE(calls[0].example, QStringLiteral("\"the Yankees scored 3 runs in the bottom of the 9th\""));
        QCOMPARE(calls[1].definition, QStringLiteral("a race run on foot"));
        QCOMPARE(calls[1].example, QString());
        // Passes when the missing example arrives either as a null string or as an empty one.
        QVERIFY(!calls[1].example.isNull() || calls[1].example.isEmpty());

        QCOMPARE(buttons[0]->property(Symbols::propertyName).toString(), c.symbol);
        QCOMPARE(buttons[0]->isEnabled(), c.enabledAfter);
        QCOMPARE(buttons[0]->toolTip(), c.toolTip);
        QCOMPARE(buttons[0]->symbolSize(), 18);
        // Only a stored answer marks noun:0 as added; a duplicate or a failed add leaves it out of
        // the set.
        QCOMPARE(card->addedDefinitions().contains("noun:0"), c.answer == JournalAddResult::stored);
        // Rows that were never clicked keep no outcome and stay enabled.
        QVERIFY(!card->addedDefinitions().outcome("noun:1"));
        QVERIFY(buttons[1]->isEnabled());
    }
}

void TestDefinitionPopupView::rowsWithTheSameKeyShareTheirMark()
{
    // Both meanings are nouns, so the keys are noun:0, noun:1 and again noun:0; clicking the third
    // button marks the first one too, while noun:1 stays enabled.
    const DictionaryResult result =
        make(std::nullopt, {}, {meaning("noun", {def("one"), def("two")}), meaning("noun", {def("three")})});
    QList<AddCall> calls;
    DefinitionPopupView* card = makeCard("word", result, false, &calls);
    QList<AddToJournalButton*> buttons = addButtons(*card);
    QCOMPARE(buttons.size(), 3);
    buttons[2]->click();
    QCOMPARE(calls.size(), 1);
    QVERIFY(!buttons[0]->isEnabled());
    QVERIFY(buttons[1]->isEnabled());
    QVERIFY(!buttons[2]->isEnabled());
}

// Every button of the card is icon-only: each has a name for a screen
// reader, and a ring while the keyboard is on it.
void TestDefinitionPopupView::buttonsAreNamedAndShowTheFocus()
{
    DefinitionPopupView* card = makeCard("run", DefinitionFixtures::run(), false);
    card->show();
    card->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(card));
    const QStringList unnamed = FocusWalk::controlsWithoutName(card);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    const QStringList faults = AccessibilityWalk::faults(card);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    // On failure, the message lists every control name found, so a mismatched name is easy to
    // spot.
    QVERIFY2(AccessibilityWalk::control(card, "Add definition 2 of run (noun) to Journal"),
             qPrintable(AccessibilityWalk::controlNames(card).join(" | ")));
    const QList<QToolButton*> buttons = card->findChildren<QToolButton*>();
    QVERIFY(buttons.size() >= 3);
    for (QToolButton* button : buttons) {
        // Hidden buttons are skipped, since a widget that is not visible cannot draw a focus ring.
        if (!button->isVisible()) {
            continue;
        }
        // Tab-only focus lets the keyboard reach each button, while a mouse click does not move
        // the focus onto it.
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY2(FocusWalk::showsFocus(button), qPrintable(FocusWalk::describe(button)));
    }
}

// Saved one after another, the buttons still say which definition each saved.
void TestDefinitionPopupView::addButtonsNameTheirDefinitionInEveryState()
{
    QList<AddCall> calls;
    DefinitionPopupView* card = makeCard("run", DefinitionFixtures::run(), false, &calls, JournalAddResult::stored);
    card->show();
    const QList<AddToJournalButton*> buttons = addButtons(*card);
    QVERIFY(buttons.size() >= 3);
    for (AddToJournalButton* button : buttons) {
        button->click();
    }
    // QTRY_COMPARE keeps the event loop running until every click has reached the host.
    QTRY_COMPARE(calls.size(), buttons.size());
    QCOMPARE(buttons.first()->accessibleName(), QStringLiteral("Added to Journal: definition 1 of run (noun)"));
    const QStringList faults = AccessibilityWalk::faults(card);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// Added from the keyboard, the button keeps the focus (a disabled one would
// send it on to the next control unannounced) and its name says the add
// was done; it adds nothing more, and is disabled once the focus moves on.
void TestDefinitionPopupView::addByKeyboardKeepsTheFocusAndSaysTheOutcome()
{
    QList<AddCall> calls;
    DefinitionPopupView* card = makeCard("run", DefinitionFixtures::run(), false, &calls, JournalAddResult::stored);
    card->show();
    card->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(card));
    // The second row's button, which is why its name says "definition 2".
    AddToJournalButton* button = addButtons(*card).at(1);
    button->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_COMPARE(calls.size(), 1);
    QTRY_COMPARE(button->accessibleName(), QStringLiteral("Added to Journal: definition 2 of run (noun)"));
    QCOMPARE(QApplication::focusWidget(), button);
    QCOMPARE(button->property(Symbols::propertyName).toString(), QStringLiteral("checkmark.circle.fill"));

    // Space, Return and a direct click after the add must all be ignored: the call count stays at
    // one.
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    button->click();
    QCOMPARE(calls.size(), 1);

    // Disabling waits until the focus has left, so the button is disabled only after Tab moves the
    // focus on.
    QTest::keyClick(button, Qt::Key_Tab);
    QTRY_VERIFY(QApplication::focusWidget() != button);
    QVERIFY(!button->isEnabled());
}

void TestDefinitionPopupView::closeButtonDismisses()
{
    int dismissed = 0;
    // Built directly rather than through makeCard, so the dismiss callback can be passed; it must
    // run exactly once per click.
    DefinitionPopupView card(
        m_ai.config, testSpeakers(), m_compositing, "run", DefinitionFixtures::run(), false, nullptr, [&dismissed] { ++dismissed; },
        nullptr);
    card.findChild<QToolButton*>("closeButton")->click();
    QCOMPARE(dismissed, 1);
}

void TestDefinitionPopupView::speakerPlaysFromNetworkOnceThenFromCache()
{
    // The TTS base URL points at the loopback server, and the cache directory is emptied so the
    // first round has to fetch over the network.
    LoopbackHttpServer server;
    FakeAudioPlayer fake;
    Settings::shared().setValue(SettingsKeys::ttsBaseURL, server.baseUrl().toString());
    QDir(PronunciationPlayer::cacheDirectory()).removeRecursively();
    server.route("/media/hello-us.mp3", LoopbackHttpServer::Reply::text("ID3 hello audio"));

    DefinitionPopupView* card = makeCard("hello", DefinitionFixtures::hello(server.baseUrl()), false);
    auto* speaker = card->findChild<QToolButton*>("pronounceButton");
    QCOMPARE(speaker->toolTip(), QStringLiteral("Pronounce word"));
    // Each round checks the playing symbol right after the click and the idle symbol once playback
    // ends; the second round has to be served from the cache.
    for (int round = 0; round < 2; ++round) {
        speaker->click();
        QVERIFY(card->audioPlayer().isPlaying());
        QCOMPARE(speaker->property(Symbols::propertyName).toString(), QStringLiteral("speaker.wave.3.fill"));
        QTRY_VERIFY_WITH_TIMEOUT(!card->audioPlayer().isPlaying(), 15000);
        QCOMPARE(speaker->property(Symbols::propertyName).toString(), QStringLiteral("speaker.wave.2.fill"));
    }
    // A single request across both rounds, both playbacks with the same bytes, and the last one
    // read from the word's cache file.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.requests().first().path(), QByteArray("/media/hello-us.mp3"));
    QCOMPARE(fake.playedContents(), (QList<QByteArray>{"ID3 hello audio", "ID3 hello audio"}));
    QCOMPARE(fake.playedPaths().last(), PronunciationPlayer::cacheFilePath("hello"));
}

void TestDefinitionPopupView::dataIsNeverMarkup()
{
    // The same markup is used as the word, the phonetic, the definition, the example and the
    // source URL.
    const QString markup = QStringLiteral("<b>bold</b> <img src=x>");
    DefinitionPopupView* card =
        makeCard(markup, make(markup, {}, {meaning("noun", {def(markup, markup)})}, QStringList{markup}), false);
    // Any label whose text still contains '<' must use plain text format, so none of that markup
    // can be rendered.
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        if (label->text().contains('<'))
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(texts(*card, "definitionText"), QStringList{markup});
}

// The .moc include after the main macro is required because the Q_OBJECT class is declared in this
// .cpp file.
QUILLOMARCH_GUITEST_MAIN(TestDefinitionPopupView)
#include "TestDefinitionPopupView.moc"
