/*
 * Table-driven tests of the video tab's pure rules. CaptionWords splits caption text, cleans and
 * lowercases words, judges whether a word is worth learning, finds the current cue and builds cue
 * signatures. WatchPopupGeometry sizes and places the automatic card, handles drags and stored
 * fractions, and places the definition panel beside a word or the card. The rows pin exact
 * numbers: a 1440-wide layer gives a card 338.4 wide with half-sizes 169.2 and 95.175, and the
 * expected points are written as sums of these half-sizes, the 10-point margin, the 12-point gap
 * and the panel's half-width of 260. No application object is needed.
 */
#include "views/watch/CaptionWords.h"
#include "views/watch/WatchPopupGeometry.h"

#include <QtTest>

#include <cmath>

namespace G = WatchPopupGeometry;

namespace {
// Word levels for the tables: what the shipped lists would give these words.
int ordinalOf(const QString& token)
{
    // A word missing from this table gets -1, which the "no level" row relies on to be judged not
    // worth learning.
    static const QHash<QString, int> levels{
        {"ephemeral", 5}, {"nature", 2}, {"fame", 4},    {"serene", 4}, {"don't", 1},
        {"it's", 1},      {"and", 1},    {"the", 1},     {"gig", 5},    {"hello", 1},
        {"second", 1},    {"lumen", 3},  {"running", 2}, {"r&d", 4},    {"café", 4},
    };
    return levels.value(token, -1);
}

// The text defaults to "x" because cue lookup only reads times.
CaptionCue cue(double start, double duration, const QString& text = QStringLiteral("x"))
{
    CaptionCue c;
    c.start = start;
    c.duration = duration;
    c.text = text;
    return c;
}

// Compares within 1e-6, since sums like 724.825 are not exact in binary; a failure prints both
// points to four decimals.
void comparePoints(QPointF actual, QPointF expected)
{
    QVERIFY2(std::abs(actual.x() - expected.x()) < 1e-6 && std::abs(actual.y() - expected.y()) < 1e-6,
             qPrintable(QStringLiteral("got (%1, %2), expected (%3, %4)")
                            .arg(actual.x(), 0, 'f', 4)
                            .arg(actual.y(), 0, 'f', 4)
                            .arg(expected.x(), 0, 'f', 4)
                            .arg(expected.y(), 0, 'f', 4)));
}
} // namespace

// The video tab's pure rules: which caption words are worth learning, which
// cue is current, and where the automatic card and the definition panel sit.
class TestWatchRules : public QObject
{
    Q_OBJECT

private slots:
    void splitting_data();
    void splitting();
    void worthLearning_data();
    void worthLearning();
    void firstWorthLearningWord_data();
    void firstWorthLearningWord();
    void currentCue_data();
    void currentCue();
    void cueSignature_data();
    void cueSignature();

    void autoCardSize_data();
    void autoCardSize();
    void autoCardPlace_data();
    void autoCardPlace();
    void autoCardDrag();
    void panelFromWord_data();
    void panelFromWord();
    void panelBesideCard_data();
    void panelBesideCard();
    void panelDragStopsAtTheMargin();
};

void TestWatchRules::splitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("blanks") << "  Hello   there " << QStringList{"Hello", "there"};
    // A track's cue keeps the break between its two lines.
    QTest::newRow("line break") << "line\nsecond" << QStringList{"line", "second"};
    // Tab and no-break space separate words just as ordinary spaces do.
    QTest::newRow("tab and no-break space") << QString("a\tb\u00A0c") << QStringList{"a", "b", "c"};
    QTest::newRow("only blanks") << "   " << QStringList{};
    // Splitting only cuts at blanks; commas and dashes stay on their words until cleaning.
    QTest::newRow("punctuation kept") << "Don't, —and" << QStringList{"Don't,", "—and"};
}

void TestWatchRules::splitting()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(CaptionWords::split(text), words);
}

// Columns: the raw word, the word with edge punctuation stripped, its lowercase token, the
// learner's level and the expected verdict. lumen at level 3 passes for a level-3 learner, while
// nature at level 2 fails.
void TestWatchRules::worthLearning_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("learnerOrdinal");
    QTest::addColumn<bool>("worth");
    QTest::newRow("trailing comma") << "Don't,"
                                    << "Don't"
                                    << "don't" << 1 << true;
    QTest::newRow("level below the learner") << "nature"
                                             << "nature"
                                             << "nature" << 3 << false;
    QTest::newRow("level at the learner") << "Lumen"
                                          << "Lumen"
                                          << "lumen" << 3 << true;
    // gig fails despite a level of 5 against a level-1 learner.
    QTest::newRow("three letters, high level") << "gig!"
                                               << "gig"
                                               << "gig" << 1 << false;
    QTest::newRow("known in another case") << "serene."
                                           << "serene"
                                           << "serene" << 1 << false;
    QTest::newRow("no level") << "zzzz"
                              << "zzzz"
                              << "zzzz" << 1 << false;
    // ephemeral's level of 5 is below a level-6 learner, so nothing qualifies.
    QTest::newRow("C2 learner gets nothing") << "ephemeral"
                                             << "ephemeral"
                                             << "ephemeral" << 6 << false;
    QTest::newRow("only punctuation") << "…"
                                      << ""
                                      << "" << 1 << false;
    QTest::newRow("inner ampersand") << "R&D"
                                     << "R&D"
                                     << "r&d" << 1 << false;
    // The guillemets are stripped and the accented token is matched against the table as it
    // stands.
    QTest::newRow("accented") << "«Café»"
                              << "Café"
                              << "café" << 4 << true;
}

void TestWatchRules::worthLearning()
{
    QFETCH(QString, word);
    QFETCH(QString, cleaned);
    QFETCH(QString, token);
    QFETCH(int, learnerOrdinal);
    QFETCH(bool, worth);
    // The known set holds the lowercase token; "serene." is rejected through this set.
    const QSet<QString> known{"serene"};
    // Learner carries a pointer to the known set, the level function and the learner's level.
    const CaptionWords::Learner learner{&known, ordinalOf, learnerOrdinal};
    QCOMPARE(CaptionWords::cleaned(word), cleaned);
    QCOMPARE(CaptionWords::token(word), token);
    QCOMPARE(CaptionWords::isWorthLearning(token, learner), worth);
}

void TestWatchRules::firstWorthLearningWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("learnerOrdinal");
    QTest::addColumn<QString>("word"); // empty: none
    QTest::newRow("first qualifying word") << "The ephemeral nature of fame" << 3 << "ephemeral";
    QTest::newRow("contraction") << "Don't go" << 1 << "don't";
    // "—and" cleans to "and", which is rejected, so the search goes on to "it's".
    QTest::newRow("leading dash makes it short") << "—and it's" << 1 << "it's";
    QTest::newRow("known word skipped") << "Serene fame" << 3 << "fame";
    QTest::newRow("second line of a cue") << "hello\nephemeral" << 3 << "ephemeral";
    QTest::newRow("C2 learner") << "The ephemeral nature of fame" << 6 << "";
    // Both words have level 1, which meets a level-1 learner, yet neither is returned.
    QTest::newRow("nothing to learn") << "the and" << 1 << "";
}

void TestWatchRules::firstWorthLearningWord()
{
    QFETCH(QString, text);
    QFETCH(int, learnerOrdinal);
    QFETCH(QString, word);
    // The entry " SERENE " still matches the caption's "Serene", so knownWords trims and
    // lowercases the entries.
    const QSet<QString> known =
        CaptionWords::knownWords({WordEntry::make(QStringLiteral(" SERENE "), {}, {}, {}, {}, {})});
    const auto found = CaptionWords::firstWorthLearningWord(text, {&known, ordinalOf, learnerOrdinal});
    // value_or turns "none" into an empty string, matching the empty expected column.
    QCOMPARE(found.value_or(QString()), word);
}

// The cues below cover [1,3), [4,6), [5,8) and [9,9): each start is inside and each end is
// outside.
void TestWatchRules::currentCue_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("index");
    QTest::newRow("before the first") << 0.5 << -1;
    QTest::newRow("at a start") << 1.0 << 0;
    QTest::newRow("at an end") << 3.0 << -1;
    QTest::newRow("between cues") << 3.5 << -1;
    // 4.5 falls only in [4,6), so index 1.
    QTest::newRow("overlap: the earlier wins") << 4.5 << 1;
    // At 6.0 the second cue has ended and [5,8) still runs, so index 2.
    QTest::newRow("after the earlier ends") << 6.0 << 2;
    // [9,9) contains no time, so a cue of zero length is never current.
    QTest::newRow("zero duration never shows") << 9.0 << -1;
}

void TestWatchRules::currentCue()
{
    QFETCH(double, time);
    QFETCH(int, index);
    const QList<CaptionCue> cues{cue(1, 2), cue(4, 2), cue(5, 3), cue(9, 0)};
    QCOMPARE(CaptionWords::currentCueIndex(cues, time), index);
}

void TestWatchRules::cueSignature_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("signature");
    QTest::newRow("cut to hundredths") << 12.345 << 2.5 << "12.34|2.5|Hello there";
    // A whole number keeps one decimal, while 2.5 stays 2.5 without a second digit.
    QTest::newRow("whole numbers keep a decimal") << 3.0 << 2.0 << "3.0|2.0|Hello there";
    QTest::newRow("zero") << 0.0 << 0.009 << "0.0|0.0|Hello there";
}

void TestWatchRules::cueSignature()
{
    QFETCH(double, start);
    QFETCH(double, duration);
    QFETCH(QString, signature);
    QCOMPARE(CaptionWords::cueSignature(cue(start, duration, QStringLiteral("Hello there"))), signature);
}

// 1440 gives 338.4, which is 0.235 of the layer width; 1000 and 2000 land on the 280 and 420
// limits.
void TestWatchRules::autoCardSize_data()
{
    QTest::addColumn<double>("layerWidth");
    QTest::addColumn<double>("width");
    QTest::newRow("1440") << 1440.0 << 338.4;
    QTest::newRow("minimum") << 1000.0 << 280.0;
    QTest::newRow("maximum") << 2000.0 << 420.0;
}

void TestWatchRules::autoCardSize()
{
    QFETCH(double, layerWidth);
    QFETCH(double, width);
    const QSizeF size = G::autoCardSize(layerWidth);
    QVERIFY(std::abs(size.width() - width) < 1e-9);
    // The height is always 9/16 of the width: 338.4 gives 190.35.
    QVERIFY(std::abs(size.height() - 0.5625 * width) < 1e-9);
}

void TestWatchRules::autoCardPlace_data()
{
    QTest::addColumn<QSizeF>("layer");
    QTest::addColumn<double>("storedX");
    QTest::addColumn<double>("storedY");
    QTest::addColumn<QPointF>("centre");
    // Default centre: 1440 − 169.2 − 16 = 1254.8 and 900 − 95.175 − 80 = 724.825.
    QTest::newRow("default corner") << QSizeF(1440, 900) << -1.0 << -1.0 << QPointF(1254.8, 724.825);
    // If either stored fraction is negative, the default corner is used for both.
    QTest::newRow("one fraction unset") << QSizeF(1440, 900) << 0.5 << -1.0 << QPointF(1254.8, 724.825);
    QTest::newRow("stored fractions") << QSizeF(1440, 900) << 0.5 << 0.5 << QPointF(720, 450);
    // Fraction 2.0 would put the centre far outside, so x is clamped to 10 from the right edge;
    // 0.0 is clamped to 10 from the top.
    QTest::newRow("stored beyond the layer is pulled in")
        << QSizeF(1440, 900) << 2.0 << 0.0 << QPointF(1440 - 10 - 169.2, 10 + 95.175);
    // Too small for the card: the upper limit wins.
    QTest::newRow("tiny layer") << QSizeF(200, 100) << -1.0 << -1.0
                                << QPointF(200 - 10 - 140, 100 - 10 - 78.75);
}

void TestWatchRules::autoCardPlace()
{
    QFETCH(QSizeF, layer);
    QFETCH(double, storedX);
    QFETCH(double, storedY);
    QFETCH(QPointF, centre);
    const QSizeF card = G::autoCardSize(layer.width());
    comparePoints(G::resolvedAutoCardBaseCentre(layer, card, storedX, storedY), centre);
}

void TestWatchRules::autoCardDrag()
{
    const QSizeF layer(1440, 900);
    const QSizeF card = G::autoCardSize(layer.width());
    const QPointF base = G::defaultAutoCardCentre(layer, card);
    // Dragged far to the top-left: stops 10 from the edges.
    const QPointF offset = G::autoCardDragOffset(base, QPointF(-5000, -5000), card, layer);
    comparePoints(base + offset, QPointF(10 + 169.2, 10 + 95.175));
    const auto stored = G::storedFractionsAfterDrag(base, offset, card, layer);
    QVERIFY(stored);
    // Stored fractions are the dragged centre divided by the layer size: 179.2 / 1440 and 105.175
    // / 900.
    comparePoints(*stored, QPointF((10 + 169.2) / 1440, (10 + 95.175) / 900));
    // The stored place scales with the layer: same fractions, new centre.
    comparePoints(G::resolvedAutoCardBaseCentre(layer, card, stored->x(), stored->y()), base + offset);
    // A layer of 1 point stores nothing.
    QVERIFY(!G::storedFractionsAfterDrag(base, offset, card, QSizeF(1, 900)));
}

void TestWatchRules::panelFromWord_data()
{
    QTest::addColumn<QSizeF>("layer");
    QTest::addColumn<QPointF>("anchor");
    QTest::addColumn<double>("reportedHeight");
    QTest::addColumn<QPointF>("centre");
    // Anchors are fractions of the layer: 0.2 × 1440 = 288, and the panel's centre sits 12 + 260
    // to the right of it.
    QTest::newRow("right of the word")
        << QSizeF(1440, 900) << QPointF(0.2, 0.5) << 300.0 << QPointF(288 + 272, 450);
    // 0.98 × 1440 = 1411.2 leaves no room on the right, so the panel moves to the left side.
    QTest::newRow("right edge: left of the word")
        << QSizeF(1440, 900) << QPointF(0.98, 0.5) << 300.0 << QPointF(1411.2 - 272, 450);
    // At 600 wide neither side fits, so the panel goes below, 12 plus half of the 300 height under
    // the word.
    QTest::newRow("narrow: below") << QSizeF(600, 900) << QPointF(0.5, 0.2) << 300.0
                                   << QPointF(300, 180 + 162);
    // 0.78 × 900 = 702 leaves no room below, so the panel goes above.
    QTest::newRow("narrow, low: above")
        << QSizeF(600, 900) << QPointF(0.5, 0.78) << 300.0 << QPointF(300, 702 - 162);
    // Nothing fits: the right-hand centre kept in the layer.
    QTest::newRow("700 x 400, unmeasured")
        << QSizeF(700, 400) << QPointF(0.5, 0.5) << 0.0 << QPointF(430, 200);
    QTest::newRow("threshold: 12 counts as unmeasured")
        << QSizeF(700, 400) << QPointF(0.5, 0.5) << 12.0 << QPointF(430, 200);
}

void TestWatchRules::panelFromWord()
{
    QFETCH(QSizeF, layer);
    QFETCH(QPointF, anchor);
    QFETCH(double, reportedHeight);
    QFETCH(QPointF, centre);
    comparePoints(G::panelFromWord(anchor, layer, G::panelHeight(reportedHeight)), centre);
}

void TestWatchRules::panelBesideCard_data()
{
    QTest::addColumn<QSizeF>("layer");
    QTest::addColumn<QPointF>("cardCentre");
    QTest::addColumn<double>("panelHeight");
    QTest::addColumn<QPointF>("centre");
    // Default corner of 1440 x 900: nothing fits; "above" pushed left.
    QTest::newRow("default corner") << QSizeF(1440, 900) << QPointF(1254.8, 724.825) << 360.0
                                    << QPointF(1170, 437.65);
    QTest::newRow("left half: right of the card")
        << QSizeF(1440, 900) << QPointF(400, 450) << 360.0 << QPointF(400 + 169.2 + 12 + 260, 450);
    QTest::newRow("right half: left of the card")
        << QSizeF(1440, 900) << QPointF(1100, 450) << 360.0 << QPointF(1100 - 169.2 - 12 - 260, 450);
    QTest::newRow("top centre: below the card")
        << QSizeF(1000, 900) << QPointF(500, 150) << 300.0 << QPointF(500, 150 + 78.75 + 12 + 150);
}

void TestWatchRules::panelBesideCard()
{
    QFETCH(QSizeF, layer);
    QFETCH(QPointF, cardCentre);
    QFETCH(double, panelHeight);
    QFETCH(QPointF, centre);
    comparePoints(G::panelBesideCard(cardCentre, G::autoCardSize(layer.width()), layer, panelHeight), centre);
}

void TestWatchRules::panelDragStopsAtTheMargin()
{
    const QSizeF layer(1440, 900);
    const QPointF place(700, 450);
    // The second argument is the offset from earlier drags; a 100 move well inside the layer is
    // kept whole.
    QPointF offset = G::panelDragOffset(place, QPointF(), QPointF(100, 0), layer, 300);
    comparePoints(offset, QPointF(100, 0));
    // The second drag continues from where the first ended, and stops 10 from the edge.
    offset = G::panelDragOffset(place, offset, QPointF(5000, 0), layer, 300);
    // The centre stops at 1440 − 10 − 260 = 1170, leaving the panel's right edge 10 from the
    // layer's edge.
    comparePoints(place + offset, QPointF(1440 - 10 - 260, 450));
}

// Only pure functions are tested, so no application object is created.
QTEST_APPLESS_MAIN(TestWatchRules)
#include "TestWatchRules.moc"
