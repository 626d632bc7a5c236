#include "TestSpeakers.h"
#include "DefinitionFixtures.h"
#include "DefinitionPopupFixture.h"
#include "TestEnvironment.h"

#include "views/widgets/AccessibleRoles.h"
#include "views/card/AddToJournalButton.h"
#include "views/card/AddedDefinitions.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/MeaningList.h"
#include "views/card/WrappedTextLabel.h"
#include "views/card/DefinitionStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTextDocument>
#include <QtMath>
#include <QVBoxLayout>
#include <QtTest>

using DefinitionPopupFixture::def;
using DefinitionPopupFixture::make;
using DefinitionPopupFixture::meaning;

namespace {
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
} // namespace

// The floating card's definitions list on Qt's offscreen platform: the area
// that follows its content, long lists whole in every frame, a first frame
// that holds only the first screenful, and texts laid out once, at the width
// they are shown at.
class TestDefinitionPopupLayout : public QObject, private DefinitionPopupFixture::Cards
{
    Q_OBJECT

private slots:
    void initTestCase();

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
};

void TestDefinitionPopupLayout::initTestCase()
{
    AccessibleRoles::install();
}

void TestDefinitionPopupLayout::definitionsAreaFollowsItsContent()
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

void TestDefinitionPopupLayout::longListIsWholeInEveryFrame_data()
{
    QTest::addColumn<int>("definitions");
    QTest::newRow("a common word's senses") << 60;
    QTest::newRow("past any dictionary's") << 240;
}

void TestDefinitionPopupLayout::longListIsWholeInEveryFrame()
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
                             nullptr, nullptr, nullptr);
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

void TestDefinitionPopupLayout::firstFrameHoldsOnlyTheFirstScreenful_data()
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

void TestDefinitionPopupLayout::firstFrameHoldsOnlyTheFirstScreenful()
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
    DefinitionPopupView card(m_ai.config, testSpeakers(), m_compositing, "run", make(std::nullopt, {}, all), false, nullptr, nullptr, nullptr);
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

void TestDefinitionPopupLayout::textsAreLaidOutOnlyAtTheirShownWidth_data()
{
    QTest::addColumn<int>("meanings");
    QTest::addColumn<int>("definitionsEach");
    QTest::addColumn<QString>("example");
    QTest::newRow("many senses with examples") << 2 << 30 << QStringLiteral("\"an example sentence long enough to wrap\"");
    QTest::newRow("many senses") << 1 << 40 << QString();
    QTest::newRow("a rare word") << 1 << 1 << QStringLiteral("\"an example\"");
}

void TestDefinitionPopupLayout::textsAreLaidOutOnlyAtTheirShownWidth()
{
    QFETCH(int, meanings);
    QFETCH(int, definitionsEach);
    QFETCH(QString, example);
    const std::vector<Meaning> all = manySenses(meanings, definitionsEach, example);
    // A text laid out at a width it is never drawn at is a text layout the
    // card pays for before its first frame: while the card is built its
    // texts get the width they are shown at, and the hints the layouts read
    // measure them at that same width.
    DefinitionPopupView card(m_ai.config, testSpeakers(), m_compositing, "run", make(std::nullopt, {}, all), false, nullptr, nullptr, nullptr);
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

void TestDefinitionPopupLayout::textsAreNotLaidOutWhilePainted_data()
{
    textsAreLaidOutOnlyAtTheirShownWidth_data();
}

void TestDefinitionPopupLayout::textsAreNotLaidOutWhilePainted()
{
    QFETCH(int, meanings);
    QFETCH(int, definitionsEach);
    QFETCH(QString, example);
    // A selectable text is laid out for the width it is given before the
    // first frame; laying it out again while it paints (its wrap mode, frame
    // and width set anew after a resize, each a layout of the whole text)
    // is paid by every text of the first screenful before the card is seen.
    DefinitionPopupView card(m_ai.config, testSpeakers(), m_compositing, "run", make(std::nullopt, {}, manySenses(meanings, definitionsEach, example)),
                             false, nullptr, nullptr, nullptr);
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

void TestDefinitionPopupLayout::firstScreenfulTextsAreLaidOutOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("widthKnown");
    const QString wrapped = QStringLiteral("a sense described in enough words to wrap onto a second and then a third line");
    QTest::newRow("one line, the first row") << "short" << false;
    QTest::newRow("wrapped, the first row") << wrapped << false;
    QTest::newRow("wrapped, a later row") << wrapped << true;
    QTest::newRow("a word wider than the column") << QStringLiteral("https://example.org/").repeated(8) << true;
}

void TestDefinitionPopupLayout::firstScreenfulTextsAreLaidOutOnce()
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

void TestDefinitionPopupLayout::textsTakingTheirWidthFromTheListArePlacedTheSame_data()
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

void TestDefinitionPopupLayout::textsTakingTheirWidthFromTheListArePlacedTheSame()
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

QUILLOMARCH_GUITEST_MAIN(TestDefinitionPopupLayout)
#include "TestDefinitionPopupLayout.moc"
