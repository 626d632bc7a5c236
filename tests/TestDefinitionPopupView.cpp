#include "TestSpeakers.h"
#include "AIServicesRig.h"
#include "DefinitionFixtures.h"
#include "FakeAudioPlayer.h"
#include "FakeWindows.h"
#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TextContrast.h"

#include "services/PronunciationPlayer.h"
#include "utilities/Settings.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/card/AddToJournalButton.h"
#include "views/card/AddedDefinitions.h"
#include "views/card/CardShadow.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/MeaningList.h"
#include "views/card/WrappedTextLabel.h"
#include "views/card/DefinitionStyle.h"
#include "views/widgets/GradientLabel.h"
#include "views/card/PhraseBadge.h"
#include "views/widgets/Symbols.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTextDocument>
#include <QtMath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

Q_DECLARE_METATYPE(std::optional<DictionaryResult>)

namespace {
struct AddCall
{
    QString definition, partOfSpeech, example;
};

DictionaryResult make(std::optional<QString> phonetic, std::vector<Phonetic> phonetics, std::vector<Meaning> meanings,
                      std::optional<QStringList> sourceUrls = std::nullopt)
{
    DictionaryResult r;
    r.word = QStringLiteral("word");
    r.phonetic = phonetic;
    if (!phonetics.empty())
        r.phonetics = phonetics;
    r.meanings = std::move(meanings);
    r.sourceUrls = sourceUrls;
    return r;
}

Meaning meaning(const QString& partOfSpeech, std::vector<Definition> definitions)
{
    return Meaning{partOfSpeech, std::move(definitions), std::nullopt, std::nullopt};
}

Definition def(const QString& text, std::optional<QString> example = std::nullopt)
{
    return Definition{text, example, std::nullopt, std::nullopt};
}

QStringList texts(const QWidget& root, const QString& objectName)
{
    QStringList out;
    for (const QLabel* label : root.findChildren<QLabel*>(objectName))
        out << label->text();
    return out;
}

// What a frame of a definition list must never show: a row squeezed below
// the height its wrapped text needs, or rows over one another. Empty when
// the frame is whole.
QString brokenRows(const MeaningList& list)
{
    int previousBottom = -1;
    const QList<QWidget*> rows = list.findChildren<QWidget*>(QStringLiteral("definitionRow"));
    for (const QWidget* row : rows) {
        if (!row->isVisible())
            continue;
        const QString key = row->property("rowKey").toString();
        const int needed = row->layout()->totalHeightForWidth(row->width());
        if (row->height() < needed)
            return QStringLiteral("row %1 is %2 px high, its text needs %3").arg(key).arg(row->height()).arg(needed);
        const QRect placed(row->mapTo(&list, QPoint(0, 0)), row->size());
        if (placed.top() < previousBottom)
            return QStringLiteral("row %1 starts at %2, over the row above ending at %3")
                .arg(key)
                .arg(placed.top())
                .arg(previousBottom);
        previousBottom = placed.bottom();
    }
    return {};
}

// Checks every frame drawn in one window while it exists.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget* window, const MeaningList* list) : m_window(window), m_list(list)
    {
        qApp->installEventFilter(this);
    }
    int frames = 0;
    QString firstBroken;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            ++frames;
            const QString broken = brokenRows(*m_list);
            if (firstBroken.isEmpty() && !broken.isEmpty())
                firstBroken = QStringLiteral("frame %1: %2").arg(frames).arg(broken);
        }
        return false;
    }

private:
    QWidget* m_window;
    const MeaningList* m_list;
};

// The rows of a list as its first paint finds them, placed in the area that
// shows them.
class FirstListPaint : public QObject
{
public:
    explicit FirstListPaint(const MeaningList* list) : m_list(list) { qApp->installEventFilter(this); }
    bool seen = false;
    bool complete = true;
    int listHeight = 0;
    QList<QRect> rows;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && watched == m_list && event->type() == QEvent::Paint) {
            seen = true;
            complete = m_list->isComplete();
            listHeight = m_list->height();
            const QWidget* area = m_list->parentWidget()->parentWidget();
            for (const QWidget* row : m_list->findChildren<QWidget*>(QStringLiteral("definitionRow")))
                rows << QRect(row->mapTo(area, QPoint(0, 0)), row->size());
        }
        return false;
    }

private:
    const MeaningList* m_list;
};

// The layouts each definition or example text makes of its document while
// it paints: the filter delivers the paint itself to see what it costs.
class LayoutsWhilePainting : public QObject
{
public:
    LayoutsWhilePainting() { qApp->installEventFilter(this); }
    int painted = 0;
    QStringList laidOut;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = qobject_cast<QLabel*>(watched);
        if (m_delivering || event->type() != QEvent::Paint || !label ||
            (label->objectName() != QLatin1String("definitionText") &&
             label->objectName() != QLatin1String("exampleText")))
            return false;
        auto* document = label->findChild<QTextDocument*>();
        if (!document)
            return false;
        int layouts = 0;
        const QMetaObject::Connection counting =
            connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, this, [&layouts] { ++layouts; });
        m_delivering = true;
        static_cast<QObject*>(label)->event(event);
        m_delivering = false;
        disconnect(counting);
        ++painted;
        if (layouts > 0)
            laidOut << QStringLiteral("%1 (%2 layouts)").arg(label->text().left(24)).arg(layouts);
        return true;
    }

private:
    bool m_delivering = false;
};

std::vector<Meaning> manySenses(int meanings, int definitionsEach, const QString& example)
{
    std::vector<Meaning> all;
    for (int m = 0; m < meanings; ++m) {
        std::vector<Definition> definitions;
        for (int i = 0; i < definitionsEach; ++i)
            definitions.push_back(def(QStringLiteral("a sense described in enough words to wrap onto a second line %1").arg(i),
                                      example.isEmpty() ? std::nullopt : std::optional(example)));
        all.push_back(meaning(QStringLiteral("sense%1").arg(m), definitions));
    }
    return all;
}

QList<AddToJournalButton*> addButtons(const QWidget& root)
{
    return root.findChildren<AddToJournalButton*>(QStringLiteral("addButton"));
}
} // namespace

// The floating card on Qt's offscreen platform: what it shows for each state,
// what its buttons hand to the host and how they show the host's answer.
class TestDefinitionPopupView : public QObject
{
    Q_OBJECT

private slots:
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
    void definitionsAreaFollowsItsContent();
    void longListIsWholeInEveryFrame_data();
    void longListIsWholeInEveryFrame();
    void firstFrameHoldsOnlyTheFirstScreenful_data();
    void firstFrameHoldsOnlyTheFirstScreenful();
    void textsAreLaidOutOnlyAtTheirShownWidth_data();
    void textsAreLaidOutOnlyAtTheirShownWidth();
    void textsAreNotLaidOutWhilePainted_data();
    void textsAreNotLaidOutWhilePainted();
    void firstScreenfulTextsAreLaidOutOnce_data();
    void firstScreenfulTextsAreLaidOutOnce();
    void textsTakingTheirWidthFromTheListArePlacedTheSame_data();
    void textsTakingTheirWidthFromTheListArePlacedTheSame();
    void closeButtonDismisses();
    void buttonsAreNamedAndShowTheFocus();
    void addButtonsNameTheirDefinitionInEveryState();
    void speakerPlaysFromNetworkOnceThenFromCache();
    void dataIsNeverMarkup();
    void withoutCompositingTheMarginIsLeftOut();
    void cardsOfOneSizeShareTheirShadow();
    void textReadsInEveryPalette_data();
    void textReadsInEveryPalette();
    void aShownCardTakesANewPalette();

private:
    DefinitionPopupView* makeCard(const QString& word, const std::optional<DictionaryResult>& result, bool loading,
                                  QList<AddCall>* calls = nullptr, JournalAddResult answer = JournalAddResult::stored);
    // Before the cards, which hold on to them.
    AIServicesRig m_ai;
    FakeWindowCompositing m_compositing{true};
    std::vector<std::unique_ptr<DefinitionPopupView>> m_cards;
};

void TestDefinitionPopupView::initTestCase()
{
    AccessibleRoles::install();
}

DefinitionPopupView* TestDefinitionPopupView::makeCard(const QString& word, const std::optional<DictionaryResult>& result,
                                                       bool loading, QList<AddCall>* calls, JournalAddResult answer)
{
    auto card = std::make_unique<DefinitionPopupView>(
        m_ai.config, testSpeakers(), m_compositing, word, result, loading,
        [calls, answer](const JournalDraft& d, JournalAddDone done) {
            if (calls)
                calls->append({d.definition, d.partOfSpeech, d.example});
            done(answer);
        },
        nullptr, [] {}, nullptr);
    card->show();
    m_cards.push_back(std::move(card));
    return m_cards.back().get();
}

void TestDefinitionPopupView::bodyFollowsTheInputs_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<std::optional<DictionaryResult>>("result");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("body");

    QTest::newRow("loading") << "run" << std::optional<DictionaryResult>() << true << "loadingBody";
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
    QCOMPARE(card->findChild<QWidget*>("loadingBody") != nullptr, body == "loadingBody");
    QCOMPARE(card->findChild<QWidget*>("resultBody") != nullptr, body == "resultBody");
    QCOMPARE(texts(*card, "word"), QStringList{word});
    if (body == "loadingBody")
        QVERIFY(card->findChildren<QLabel*>().size() >= 2);
    QCOMPARE(card->width(), DefinitionPopupView::cardWidth + 2 * DefinitionPopupView::shadowMargin);
    // The host sizes its window by this, in every state.
    QCOMPARE(card->sizeHint().width(), card->width());
    QVERIFY(card->sizeHint().height() > 2 * DefinitionPopupView::shadowMargin + 40);
    QCOMPARE(card->height(), card->sizeHint().height());

    // The host finishes the lookup: the same card shows the result.
    card->setContent(word, DefinitionFixtures::run(), false);
    QVERIFY(card->findChild<QWidget*>("resultBody"));
    QVERIFY(!card->findChild<QWidget*>("loadingBody"));
}

void TestDefinitionPopupView::headerAccessory_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<std::optional<DictionaryResult>>("result");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("shown"); // "badge", the bracketed text, or empty

    const auto phonetics = [](std::optional<QString> first, std::optional<QString> second) {
        return make(std::nullopt, {Phonetic{first, std::nullopt}, Phonetic{second, std::nullopt}}, {});
    };
    QTest::newRow("phrase while loading") << "ice cream" << std::optional<DictionaryResult>() << true << "badge";
    QTest::newRow("phrase with a phonetic") << "ice cream" << std::optional(make("/aɪs/", {}, {})) << false << "badge";
    QTest::newRow("phonetic") << "hello" << std::optional(DefinitionFixtures::hello()) << false << "[həˈləʊ]";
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
    const DictionaryResult result =
        make(std::nullopt, {},
             {meaning("noun", {def("first", "\"quoted \"inner\" example\""), def("second", "\"\""), def("third")}),
              meaning("verb", {}), meaning("adjective", {def("alone", "")})});
    DefinitionPopupView* card = makeCard("word", result, false);

    QStringList headings;
    for (const GradientLabel* label : card->findChildren<GradientLabel*>("partOfSpeech"))
        headings << label->text();
    QCOMPARE(headings, (QStringList{"NOUN", "VERB", "ADJECTIVE"}));
    QCOMPARE(texts(*card, "definitionText"), (QStringList{"first", "second", "third", "alone"}));
    // Quotes go from the ends only; an example of quotes alone still has its line.
    QCOMPARE(texts(*card, "exampleText"), (QStringList{"quoted \"inner\" example", ""}));
    QStringList rowKeys;
    for (const QWidget* row : card->findChildren<QWidget*>("definitionRow"))
        rowKeys << row->property("rowKey").toString();
    QCOMPARE(rowKeys, (QStringList{"noun:0", "noun:1", "noun:2", "adjective:0"}));
    // Numbering starts again in every meaning.
    QCOMPARE(card->findChildren<QWidget*>("definitionRow").last()->findChildren<QLabel*>().first()->text(),
             QStringLiteral("1"));
}

// A part of speech comes from outside and can be any length: its heading is
// elided within the card, and drawn.
void TestDefinitionPopupView::partOfSpeechOfThousandsOfLettersStaysAHeading()
{
    const QString partOfSpeech = QString("noun ").repeated(400) + QString(3000, 'w');
    DefinitionPopupView* card =
        makeCard("word", make(std::nullopt, {}, {meaning(partOfSpeech, {def("first")})}), false);
    auto* heading = card->findChild<GradientLabel*>("partOfSpeech");
    QVERIFY(heading);
    QCOMPARE(heading->text(), partOfSpeech.toUpper());
    QTRY_VERIFY(heading->isVisible());
    QVERIFY2(heading->mapTo(card, QPoint(heading->width(), 0)).x() <= card->width(),
             qPrintable(QString::number(heading->width())));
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
        {JournalAddResult::failed, "exclamationmark.triangle.fill", true, "Could not save to Journal. Click to try again."},
    };
    for (const Case& c : cases) {
        QList<AddCall> calls;
        DefinitionPopupView* card = makeCard("run", DefinitionFixtures::run(), false, &calls, c.answer);
        // The rows below the first screenful come once the card is drawn.
        QTRY_VERIFY(card->findChild<MeaningList*>()->isComplete());
        QList<AddToJournalButton*> buttons = addButtons(*card);
        QCOMPARE(buttons.size(), 6);
        QCOMPARE(buttons[0]->toolTip(), QStringLiteral("Add this definition to Journal"));
        QCOMPARE(buttons[0]->property(Symbols::propertyName).toString(), QStringLiteral("plus.circle.fill"));

        buttons[0]->click();
        buttons[2]->click();
        QCOMPARE(calls.size(), 2);
        // The example reaches the host exactly as stored, quotes and all; none is the empty text.
        QCOMPARE(calls[0].definition, QStringLiteral("a score in baseball made by a runner touching all four bases safely"));
        QCOMPARE(calls[0].partOfSpeech, QStringLiteral("noun"));
        QCOMPARE(calls[0].example, QStringLiteral("\"the Yankees scored 3 runs in the bottom of the 9th\""));
        QCOMPARE(calls[1].definition, QStringLiteral("a race run on foot"));
        QCOMPARE(calls[1].example, QString());
        QVERIFY(!calls[1].example.isNull() || calls[1].example.isEmpty());

        QCOMPARE(buttons[0]->property(Symbols::propertyName).toString(), c.symbol);
        QCOMPARE(buttons[0]->isEnabled(), c.enabledAfter);
        QCOMPARE(buttons[0]->toolTip(), c.toolTip);
        QCOMPARE(buttons[0]->symbolSize(), 18);
        QCOMPARE(card->addedDefinitions().contains("noun:0"), c.answer == JournalAddResult::stored);
        QVERIFY(!card->addedDefinitions().outcome("noun:1"));
        QVERIFY(buttons[1]->isEnabled());
    }
}

void TestDefinitionPopupView::rowsWithTheSameKeyShareTheirMark()
{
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

void TestDefinitionPopupView::definitionsAreaFollowsItsContent()
{
    DefinitionPopupView* shortCard = makeCard("ice cream", DefinitionFixtures::iceCream(), false);
    auto* area = shortCard->findChild<QScrollArea*>("definitionsArea");
    QVERIFY(area);
    QVERIFY(area->height() < DefinitionPopupView::maxDefinitionsHeight);
    QVERIFY(area->widget()->height() <= area->height());
    QCOMPARE(shortCard->definitionsHeight(), area->height());

    std::vector<Definition> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(def(QStringLiteral("definition number %1 with enough words to wrap onto a second line").arg(i)));
    DefinitionPopupView* longCard = makeCard("long", make(std::nullopt, {}, {meaning("noun", many)}), false);
    area = longCard->findChild<QScrollArea*>("definitionsArea");
    QCOMPARE(area->height(), DefinitionPopupView::maxDefinitionsHeight);
    QVERIFY(area->widget()->height() > DefinitionPopupView::maxDefinitionsHeight);
}

void TestDefinitionPopupView::longListIsWholeInEveryFrame_data()
{
    QTest::addColumn<int>("definitions");
    QTest::newRow("a common word's senses") << 60;
    QTest::newRow("past any dictionary's") << 240;
}

void TestDefinitionPopupView::longListIsWholeInEveryFrame()
{
    QFETCH(int, definitions);
    // Two meanings, wrapped texts with examples: the rows below the first
    // screenful come after the card is on screen.
    std::vector<Definition> nouns, verbs;
    for (int i = 0; i < definitions / 2; ++i) {
        nouns.push_back(def(QStringLiteral("the %1th sense, long enough to wrap onto a second line of the card").arg(i),
                            QStringLiteral("\"an example of the %1th sense\"").arg(i)));
        verbs.push_back(def(QStringLiteral("to do the %1th thing").arg(i)));
    }
    DefinitionPopupView card(m_ai.config, testSpeakers(), m_compositing, "run",
                             make(std::nullopt, {}, {meaning("noun", nouns), meaning("verb", verbs)}), false,
                             nullptr, nullptr, nullptr, nullptr);
    card.resize(card.sizeHint());
    auto* list = card.findChild<MeaningList*>();
    QVERIFY(list);
    QVERIFY(!list->isComplete());
    FrameWatch watch(&card, list);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTRY_VERIFY(watch.frames > 0);

    // What the first frame shows stays where it was.
    const QSize shownSize = card.size();
    QList<QRect> firstRows;
    for (const QWidget* row : list->findChildren<QWidget*>(QStringLiteral("definitionRow")))
        firstRows << QRect(row->mapTo(&card, QPoint(0, 0)), row->size());

    QTRY_VERIFY_WITH_TIMEOUT(list->isComplete(), 30000);
    const int framesAtComplete = watch.frames;
    card.update();
    QTRY_VERIFY(watch.frames > framesAtComplete);

    QVERIFY2(watch.firstBroken.isEmpty(), qPrintable(watch.firstBroken));
    QCOMPARE(list->findChildren<QWidget*>(QStringLiteral("definitionRow")).size(), definitions);
    QCOMPARE(card.size(), shownSize);
    const QList<QWidget*> rows = list->findChildren<QWidget*>(QStringLiteral("definitionRow"));
    for (qsizetype i = 0; i < firstRows.size(); ++i)
        QCOMPARE(QRect(rows.at(i)->mapTo(&card, QPoint(0, 0)), rows.at(i)->size()), firstRows.at(i));
}

void TestDefinitionPopupView::firstFrameHoldsOnlyTheFirstScreenful_data()
{
    QTest::addColumn<int>("meanings");
    QTest::addColumn<int>("definitionsEach");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("example");
    const QString wrapping = QStringLiteral("a sense described in enough words to wrap onto a second and then a third line "
                                            "of the card, as the senses of a common verb often are");
    QTest::newRow("tall rows with examples") << 2 << 30 << wrapping << QStringLiteral("\"an example sentence\"");
    QTest::newRow("tall rows") << 1 << 40 << wrapping << QString();
    QTest::newRow("one-line rows") << 1 << 40 << QStringLiteral("short") << QString();
    QTest::newRow("a heading over every row") << 30 << 1 << wrapping << QString();
}

void TestDefinitionPopupView::firstFrameHoldsOnlyTheFirstScreenful()
{
    QFETCH(int, meanings);
    QFETCH(int, definitionsEach);
    QFETCH(QString, text);
    QFETCH(QString, example);
    std::vector<Meaning> all;
    for (int m = 0; m < meanings; ++m) {
        std::vector<Definition> definitions;
        for (int i = 0; i < definitionsEach; ++i)
            definitions.push_back(def(text, example.isEmpty() ? std::nullopt : std::optional(example)));
        all.push_back(meaning(QStringLiteral("sense%1").arg(m), definitions));
    }
    // Every row built before the first frame is laid out before it, a
    // row's text several times over: one that the frame does not show
    // keeps the card off the screen for nothing.
    DefinitionPopupView card(m_ai.config, testSpeakers(), m_compositing, "run", make(std::nullopt, {}, all), false, nullptr, nullptr, nullptr, nullptr);
    card.resize(card.sizeHint());
    auto* list = card.findChild<MeaningList*>();
    QVERIFY(list);
    FirstListPaint first(list);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTRY_VERIFY(first.seen);

    QVERIFY(!first.complete);
    QVERIFY(!first.rows.isEmpty());
    const int shown = card.findChild<QScrollArea*>("definitionsArea")->height();
    QCOMPARE(shown, DefinitionPopupView::maxDefinitionsHeight);
    // The screenful is full: the list goes on below the area...
    QVERIFY2(first.listHeight > shown, qPrintable(QStringLiteral("%1 px").arg(first.listHeight)));
    // ...and every row the frame holds starts inside it.
    QVERIFY2(first.rows.constLast().top() < shown,
             qPrintable(QStringLiteral("row %1 of the first frame starts at %2 px, below the %3 px shown")
                            .arg(first.rows.size())
                            .arg(first.rows.constLast().top())
                            .arg(shown)));
    QTRY_VERIFY_WITH_TIMEOUT(list->isComplete(), 30000);
    QCOMPARE(list->findChildren<QWidget*>(QStringLiteral("definitionRow")).size(), meanings * definitionsEach);
}

void TestDefinitionPopupView::textsAreLaidOutOnlyAtTheirShownWidth_data()
{
    QTest::addColumn<int>("meanings");
    QTest::addColumn<int>("definitionsEach");
    QTest::addColumn<QString>("example");
    QTest::newRow("many senses with examples") << 2 << 30 << QStringLiteral("\"an example sentence long enough to wrap\"");
    QTest::newRow("many senses") << 1 << 40 << QString();
    QTest::newRow("a rare word") << 1 << 1 << QStringLiteral("\"an example\"");
}

void TestDefinitionPopupView::textsAreLaidOutOnlyAtTheirShownWidth()
{
    QFETCH(int, meanings);
    QFETCH(int, definitionsEach);
    QFETCH(QString, example);
    const std::vector<Meaning> all = manySenses(meanings, definitionsEach, example);
    // A text laid out at a width it is never drawn at is a text layout the
    // card pays for before its first frame: while the card is built its
    // texts get the width they are shown at, and the hints the layouts read
    // measure them at that same width.
    DefinitionPopupView card(m_ai.config, testSpeakers(), m_compositing, "run", make(std::nullopt, {}, all), false, nullptr, nullptr, nullptr, nullptr);
    card.resize(card.sizeHint());
    auto texts = [&card] {
        QList<QLabel*> found;
        for (QLabel* label : card.findChildren<QLabel*>()) {
            if (label->objectName() == QLatin1String("definitionText") ||
                label->objectName() == QLatin1String("exampleText"))
                found << label;
        }
        return found;
    };
    // What the definitions area lays its content out at as it takes it.
    auto* content = card.findChild<QWidget*>(QStringLiteral("definitionsContent"));
    QVERIFY(content);
    const int builtWidth = content->width();
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(builtWidth, content->width());
    QVERIFY(!texts().isEmpty());
    for (QLabel* label : texts())
        QCOMPARE(label->sizeHint().width(), label->width());
    auto* list = card.findChild<MeaningList*>();
    QVERIFY(list);
    QTRY_VERIFY_WITH_TIMEOUT(list->isComplete(), 30000);
    // The rows that came after the first frame are measured the same way.
    for (QLabel* label : texts())
        QCOMPARE(label->sizeHint().width(), label->width());
}

void TestDefinitionPopupView::textsAreNotLaidOutWhilePainted_data()
{
    textsAreLaidOutOnlyAtTheirShownWidth_data();
}

void TestDefinitionPopupView::textsAreNotLaidOutWhilePainted()
{
    QFETCH(int, meanings);
    QFETCH(int, definitionsEach);
    QFETCH(QString, example);
    // A selectable text is laid out for the width it is given before the
    // first frame; laying it out again while it paints (its wrap mode, frame
    // and width set anew after a resize, each a layout of the whole text)
    // is paid by every text of the first screenful before the card is seen.
    DefinitionPopupView card(m_ai.config, testSpeakers(), m_compositing, "run", make(std::nullopt, {}, manySenses(meanings, definitionsEach, example)),
                             false, nullptr, nullptr, nullptr, nullptr);
    card.resize(card.sizeHint());
    LayoutsWhilePainting watch;
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    auto* list = card.findChild<MeaningList*>();
    QVERIFY(list);
    QTRY_VERIFY_WITH_TIMEOUT(list->isComplete(), 30000);
    QTRY_VERIFY(watch.painted > 0);
    QVERIFY2(watch.laidOut.isEmpty(), qPrintable(watch.laidOut.join(QStringLiteral("; "))));
    // Drawn again at the same width, a text keeps its lines.
    card.repaint();
    QVERIFY2(watch.laidOut.isEmpty(), qPrintable(watch.laidOut.join(QStringLiteral("; "))));
    // The lines it keeps are the ones the mouse selects from.
    auto* text = card.findChild<QLabel*>(QStringLiteral("definitionText"));
    QVERIFY(text);
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseMove(text, QPoint(text->width() - 1, text->height() - 1));
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() - 1, text->height() - 1));
    QCOMPARE(text->selectedText(), text->text());
}

void TestDefinitionPopupView::firstScreenfulTextsAreLaidOutOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("widthKnown");
    const QString wrapped = QStringLiteral("a sense described in enough words to wrap onto a second and then a third line");
    QTest::newRow("one line, the first row") << "short" << false;
    QTest::newRow("wrapped, the first row") << wrapped << false;
    QTest::newRow("wrapped, a later row") << wrapped << true;
    QTest::newRow("a word wider than the column") << QStringLiteral("https://example.org/").repeated(8) << true;
}

void TestDefinitionPopupView::firstScreenfulTextsAreLaidOutOnce()
{
    QFETCH(QString, text);
    QFETCH(bool, widthKnown);
    // Every layout of a text before the first frame is paid by the gesture
    // waiting for the card: a text of the first screenful is laid out once,
    // at the width it is shown at, and not again when it is placed there.
    // The list's first row finds the width of the text column; later rows
    // are told it.
    const int width = 300;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* label = DefinitionStyle::plainLabel(text, DefinitionStyle::font(13.5), DefinitionStyle::primary(), true, true);
    auto* wrapping = dynamic_cast<WrappedTextLabel*>(label);
    QVERIFY(wrapping);
    wrapping->setWidthFromLayout(true);
    if (widthKnown)
        wrapping->setExpectedWidth(width);
    int layouts = 0;
    auto* document = label->findChild<QTextDocument*>();
    QVERIFY(document);
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, &host, [&layouts] { ++layouts; });
    layout->addWidget(label);
    layout->addStretch(1);
    host.setFixedWidth(width);
    host.resize(width, host.heightForWidth(width));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(label->width(), width);
    QCOMPARE(layouts, 1);
    // The lines it was laid out with are the ones it is measured and drawn with.
    QCOMPARE(document->textWidth(), qreal(width));
    QCOMPARE(label->height(), qCeil(document->size().height()));
}

void TestDefinitionPopupView::textsTakingTheirWidthFromTheListArePlacedTheSame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("example");
    QTest::newRow("one short line") << "short" << "";
    QTest::newRow("wrapped, with an example")
        << "a sense described in enough words to wrap onto a second and then a third line of the card"
        << "\"an example sentence long enough to wrap as well, in the serif face of examples\"";
    QTest::newRow("a word wider than the column")
        << "see https://example.org/a/very/long/address/that/no/line/of/the/card/can/hold/at/all/anywhere"
        << "";
    QTest::newRow("words joined by no-break spaces")
        << QStringLiteral("to travel:\u00A0the\u00A0car\u00A0runs\u00A0on\u00A0diesel\u00A0fuel\u00A0only\u00A0when\u00A0cold")
        << "";
    QTest::newRow("lines of their own") << "first line\nsecond line that goes on for a while\tand a tab" << "";
}

void TestDefinitionPopupView::textsTakingTheirWidthFromTheListArePlacedTheSame()
{
    QFETCH(QString, text);
    QFETCH(QString, example);
    const int width = DefinitionPopupView::cardWidth - 40;
    const DictionaryResult result =
        make(std::nullopt, {},
             {meaning("noun", {def(text, example.isEmpty() ? std::nullopt : std::optional(example)), def("two")}),
              meaning("verb", {def(text)})});
    // The card's list, whose texts take their width from it, beside one
    // whose texts work their width out themselves.
    AddedDefinitions marks;
    QList<QRect> placed[2];
    for (int i = 0; i < 2; ++i) {
        MeaningList::Options options{QString(), true, AddToJournalButton::Style::card, QSize()};
        if (i == 0)
            options.firstScreenful = QSize(width, 10000);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* list = new MeaningList(result, options, &marks);
        layout->addWidget(list);
        layout->addStretch(1);
        host.setFixedWidth(width);
        host.resize(width, 2000);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(list->isComplete());
        for (const QWidget* widget : list->findChildren<QWidget*>())
            placed[i] << QRect(widget->mapTo(list, QPoint(0, 0)), widget->size());
        placed[i] << QRect(QPoint(), list->size());
    }
    QCOMPARE(placed[0], placed[1]);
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
    QVERIFY2(AccessibilityWalk::control(card, "Add definition 2 of run (noun) to Journal"),
             qPrintable(AccessibilityWalk::controlNames(card).join(" | ")));
    const QList<QToolButton*> buttons = card->findChildren<QToolButton*>();
    QVERIFY(buttons.size() >= 3);
    for (QToolButton* button : buttons) {
        if (!button->isVisible()) {
            continue;
        }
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
    QTRY_COMPARE(calls.size(), buttons.size());
    QCOMPARE(buttons.first()->accessibleName(), QStringLiteral("Added to Journal: definition 1 of run (noun)"));
    const QStringList faults = AccessibilityWalk::faults(card);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestDefinitionPopupView::closeButtonDismisses()
{
    int dismissed = 0;
    DefinitionPopupView card(
        m_ai.config, testSpeakers(), m_compositing, "run", DefinitionFixtures::run(), false, nullptr, nullptr, [&dismissed] { ++dismissed; },
        nullptr);
    card.findChild<QToolButton*>("closeButton")->click();
    QCOMPARE(dismissed, 1);
}

void TestDefinitionPopupView::speakerPlaysFromNetworkOnceThenFromCache()
{
    LoopbackHttpServer server;
    FakeAudioPlayer fake;
    Settings::shared().setValue(SettingsKeys::ttsBaseURL, server.baseUrl().toString());
    QDir(PronunciationPlayer::cacheDirectory()).removeRecursively();
    server.route("/media/hello-us.mp3", LoopbackHttpServer::Reply::text("ID3 hello audio"));

    DefinitionPopupView* card = makeCard("hello", DefinitionFixtures::hello(server.baseUrl()), false);
    auto* speaker = card->findChild<QToolButton*>("pronounceButton");
    QCOMPARE(speaker->toolTip(), QStringLiteral("Pronounce word"));
    for (int round = 0; round < 2; ++round) {
        speaker->click();
        QVERIFY(card->audioPlayer().isPlaying());
        QCOMPARE(speaker->property(Symbols::propertyName).toString(), QStringLiteral("speaker.wave.3.fill"));
        QTRY_VERIFY_WITH_TIMEOUT(!card->audioPlayer().isPlaying(), 15000);
        QCOMPARE(speaker->property(Symbols::propertyName).toString(), QStringLiteral("speaker.wave.2.fill"));
    }
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.requests().first().path(), QByteArray("/media/hello-us.mp3"));
    QCOMPARE(fake.playedContents(), (QList<QByteArray>{"ID3 hello audio", "ID3 hello audio"}));
    QCOMPARE(fake.playedPaths().last(), PronunciationPlayer::cacheFilePath("hello"));
}

void TestDefinitionPopupView::dataIsNeverMarkup()
{
    const QString markup = QStringLiteral("<b>bold</b> <img src=x>");
    DefinitionPopupView* card =
        makeCard(markup, make(markup, {}, {meaning("noun", {def(markup, markup)})}, QStringList{markup}), false);
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        if (label->text().contains('<'))
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(texts(*card, "definitionText"), QStringList{markup});
}

void TestDefinitionPopupView::withoutCompositingTheMarginIsLeftOut()
{
    const FakeWindowCompositing noCompositor(false);
    DefinitionPopupView card(m_ai.config, testSpeakers(), noCompositor, "run", DefinitionFixtures::run(), false, nullptr,
                             nullptr, nullptr, nullptr);
    QCOMPARE(card.margin(), 0);
    QCOMPARE(card.width(), DefinitionPopupView::cardWidth);
    QVERIFY(!card.testAttribute(Qt::WA_TranslucentBackground));
}

// A new card opens for every lookup, most often at the size of the last one;
// its shadow is blurred once for that size, not again for every card.
void TestDefinitionPopupView::cardsOfOneSizeShareTheirShadow()
{
    const QSize size(484, 600);
    const QRectF card = QRectF(QPointF(0, 0), size).adjusted(32, 32, -32, -32);
    const QImage first = CardShadow::render(size, card, 20, 1);
    const QImage again = CardShadow::render(size, card, 20, 1);
    QCOMPARE(again.cacheKey(), first.cacheKey());
    // Another size, or the same at another pixel ratio, is drawn for itself.
    const QSize shorter(484, 300);
    const QImage other = CardShadow::render(shorter, QRectF(QPointF(0, 0), shorter).adjusted(32, 32, -32, -32), 20, 1);
    QVERIFY(other.cacheKey() != first.cacheKey());
    QCOMPARE(other.size(), shorter);
    const QImage sharper = CardShadow::render(size, card, 20, 2);
    QCOMPARE(sharper.size(), size * 2);
    QCOMPARE(sharper.devicePixelRatio(), 2.0);
    // The shadow falls below the card.
    QVERIFY(qAlpha(first.pixel(242, 572)) > 0);
}

void TestDefinitionPopupView::textReadsInEveryPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Every text of a card reaches 4.5:1 against what is drawn under it: the
// word, the part-of-speech headings, the definitions' numbers, texts and
// examples and the faint source line at the foot.
void TestDefinitionPopupView::textReadsInEveryPalette()
{
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(TextContrast::palette(dark));
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    DefinitionPopupView* card = makeCard(
        "run",
        make(std::nullopt, {}, {meaning("noun", {def("a score in baseball", "\"he hit a run\"")}), meaning("verb", {def("move fast")})},
             QStringList{"macOS Dictionary"}),
        false);
    QVERIFY(QTest::qWaitForWindowExposed(card));
    QTRY_VERIFY(!card->findChildren<QLabel*>("sourceLabel").isEmpty());
    const QStringList faults = TextContrast::faults(card);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
}

// A card's shadow, fill and border are drawn once for its size and kept:
// a card on screen when the desktop turns dark is drawn in the new colours,
// as a card made after the change is.
void TestDefinitionPopupView::aShownCardTakesANewPalette()
{
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    const DictionaryResult result = make(std::nullopt, {}, {meaning("noun", {def("a score in baseball")})});
    QApplication::setPalette(TextContrast::palette(false));
    DefinitionPopupView* shown = makeCard("run", result, false);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // Inside the card, in its padding left of the texts.
    const QPoint inside(shown->margin() + 6, shown->height() / 2);
    const QColor light = shown->grab().toImage().pixelColor(inside);
    QApplication::setPalette(TextContrast::palette(true));
    QCoreApplication::processEvents();
    const QColor turned = shown->grab().toImage().pixelColor(inside);
    DefinitionPopupView* fresh = makeCard("run", result, false);
    QVERIFY(QTest::qWaitForWindowExposed(fresh));
    QCOMPARE(fresh->size(), shown->size());
    QCOMPARE(turned, fresh->grab().toImage().pixelColor(inside));
    QVERIFY(turned != light);
}

QUILLOMARCH_GUITEST_MAIN(TestDefinitionPopupView)
#include "TestDefinitionPopupView.moc"
