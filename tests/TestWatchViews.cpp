/*
 * Qt Test checks for the Watch tab's subtitle bar and automatic word card on the offscreen
 * platform. Each data function builds rows that its test function reads with QFETCH. The subtitle
 * test builds a bar from a line plus a verdict (journal set, level lookup, learner ordinal), then
 * reads each button's word, tint and text. The card test fills WatchAutoWordCard::Inputs from a
 * row, sets it at a given size and reads the labels that are shown or absent. The click tests feed
 * synthetic mouse input and count the signals with QSignalSpy.
 */
#include "AppWordLevels.h"
#include "TestEnvironment.h"

#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchAutoWordCard.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Level lookup handed to the subtitle bar; any token not in the table, such as "the" or "go", gets
// -1.
int ordinalOf(const QString& token)
{
    // Static, so the table is built once and shared by every call.
    static const QHash<QString, int> levels{
        {"ephemeral", 5}, {"nature", 2}, {"serene", 4}, {"r&d", 5}, {"don't", 3}};
    return levels.value(token, -1);
}

// Builds a dictionary result with exactly one meaning, which holds exactly one definition; all
// other fields keep their defaults.
DictionaryResult resultWith(const QString& word, const QString& partOfSpeech, const QString& definition)
{
    DictionaryResult result;
    result.word = word;
    Meaning meaning;
    meaning.partOfSpeech = partOfSpeech;
    Definition d;
    d.definition = definition;
    meaning.definitions.push_back(d);
    result.meanings.push_back(meaning);
    return result;
}
} // namespace

// The subtitle bar and the automatic word card on the offscreen platform:
// their words, tints, texts and what their clicks ask for.
class TestWatchViews : public QObject
{
    Q_OBJECT

private slots:
    void subtitleWords_data();
    void subtitleWords();
    void subtitleClicks();
    void cardTexts_data();
    void cardTexts();
    void cardMetrics();
    void cardClicks();
};

// Each row gives a raw line, the learner's ordinal, the words expected on the buttons in order,
// and whether each button is tinted.
void TestWatchViews::subtitleWords_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("learnerOrdinal");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<bool>>("tinted");
    // Traced at learner 3: "The" is -1, so not tinted; "ephemeral" is 5, tinted; "nature," is 2,
    // below the level; "serene." is 4 but is in the journal, so not tinted. Punctuation stays on
    // the shown word.
    QTest::newRow("tinted at and above the level")
        << "The ephemeral nature, serene." << 3 << QStringList{"The", "ephemeral", "nature,", "serene."}
        << QList<bool>{false, true, false, false}; // serene is in the journal
    // A newline separates words just as a space does, and "Don't" at level 3 equals the learner's
    // 3, so it is tinted.
    QTest::newRow("two lines of a track cue")
        << "Don't\nephemeral" << 3 << QStringList{"Don't", "ephemeral"} << QList<bool>{true, true};
    // Ordinal 6 is above every level in the table, so even "ephemeral" at 5 is not tinted.
    QTest::newRow("C2 learner") << "ephemeral" << 6 << QStringList{"ephemeral"} << QList<bool>{false};
    // A line of only spaces makes no buttons at all.
    QTest::newRow("only blanks") << "   " << 1 << QStringList{} << QList<bool>{};
    QTest::newRow("ampersand shown as written") << "R&D" << 1 << QStringList{"R&D"} << QList<bool>{false};
}

void TestWatchViews::subtitleWords()
{
    QFETCH(QString, line);
    QFETCH(int, learnerOrdinal);
    QFETCH(QStringList, shown);
    QFETCH(QList<bool>, tinted);
    // The set holds "serene" without its full stop, while the first row expects "serene."
    // untinted, so the journal test must match the word without its punctuation.
    const QSet<QString> known{"serene"};
    SubtitleBar bar;
    // The verdict holds a pointer to known, which is declared before bar and so outlives it.
    bar.setLine(line, {&known, ordinalOf, learnerOrdinal});
    QStringList words;
    QList<bool> tints;
    for (SubtitleWordButton* button : bar.buttons()) {
        words << button->word();
        tints << button->isHighlighted();
        // No mnemonic: the button's text doubles "&" and no shortcut is made.
        QCOMPARE(button->text(), QString(button->word()).replace("&", "&&"));
    }
    QCOMPARE(words, shown);
    QCOMPARE(tints, tinted);
}

// Three buttons: "Don't,", the ellipsis alone, and "go". Only buttons holding a word emit
// wordClicked, and the emitted word has its comma removed.
void TestWatchViews::subtitleClicks()
{
    const QSet<QString> known;
    SubtitleBar bar;
    bar.setLine(QStringLiteral("Don't, … go"), {&known, ordinalOf, 3});
    bar.show();
    QSignalSpy clicks(&bar, &SubtitleBar::wordClicked);
    const QList<SubtitleWordButton*> buttons = bar.buttons();
    QCOMPARE(buttons.size(), 3);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QTest::mouseClick(buttons[1], Qt::LeftButton); // only punctuation: nothing
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    // Two signals, because the ellipsis button emits nothing.
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks[0][0].toString(), QStringLiteral("Don't"));
    QCOMPARE(clicks[1][0].toString(), QStringLiteral("go"));

    // The same line and verdicts again keep the buttons.
    bar.setLine(QStringLiteral("Don't, … go"), {&known, ordinalOf, 3});
    // This compares pointers, so the same line and verdict must reuse the existing button objects
    // rather than rebuild them.
    QCOMPARE(bar.buttons(), buttons);
}

void TestWatchViews::cardTexts_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("resultWord"); // "-": no result
    QTest::addColumn<QString>("partOfSpeech");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("posShown"); // "": no capsule
    QTest::addColumn<QString>("line");     // "": no definition line
    const QString exactly140 = QString(140, QLatin1Char('a'));
    const QString of141 = QString(141, QLatin1Char('b'));
    QTest::newRow("140 characters whole") << "x"
                                          << "x"
                                          << "noun" << exactly140 << ""
                                          << "x"
                                          << "noun" << exactly140;
    // 141 characters exceed the limit, so the line keeps 137 and adds one ellipsis, 138 characters
    // in all; exactly 140 stays whole.
    QTest::newRow("141 characters cut") << "x"
                                        << "x"
                                        << "noun" << of141 << ""
                                        << "x"
                                        << "noun" << QString(137, QLatin1Char('b')) + QStringLiteral("…");
    // The surrounding newlines and spaces are trimmed before the length check, so the line is
    // still exactly 140 and is not cut; an empty part of speech shows no capsule.
    QTest::newRow("trimmed before counting") << "x"
                                             << "x"
                                             << ""
                                             << "\n  " + exactly140 + "  \n"
                                             << ""
                                             << "x"
                                             << "" << exactly140;
    // "Noun" is shown as "noun", and a definition of blanks gives no definition label.
    QTest::newRow("blank definition: no line") << "x"
                                               << "x"
                                               << "Noun"
                                               << "   "
                                               << ""
                                               << "x"
                                               << "noun"
                                               << "";
    // The headword is trimmed and lowercased but stays "running", not "run".
    QTest::newRow("result word trimmed, not lemmatised") << "Running"
                                                         << "  Running "
                                                         << "verb"
                                                         << "To run."
                                                         << ""
                                                         << "running"
                                                         << "verb"
                                                         << "To run.";
    // With no result, the headword comes from the input word, lowercased.
    QTest::newRow("phrase without a result") << "Ice Cream"
                                             << "-"
                                             << ""
                                             << ""
                                             << ""
                                             << "ice cream"
                                             << ""
                                             << "";
    // A non-empty error takes the place of the definition label; the capsule stays.
    QTest::newRow("error replaces the line") << "x"
                                             << "x"
                                             << "noun"
                                             << "A thing."
                                             << "Offline"
                                             << "x"
                                             << "noun"
                                             << "";
    QTest::newRow("empty error counts as none") << "x"
                                                << "x"
                                                << "noun"
                                                << "A thing."
                                                << ""
                                                << "x"
                                                << "noun"
                                                << "A thing.";
}

void TestWatchViews::cardTexts()
{
    QFETCH(QString, word);
    QFETCH(QString, resultWord);
    QFETCH(QString, partOfSpeech);
    QFETCH(QString, definition);
    QFETCH(QString, error);
    QFETCH(QString, headword);
    QFETCH(QString, posShown);
    QFETCH(QString, line);
    WatchAutoWordCard::Inputs inputs;
    inputs.word = word;
    if (resultWord != "-")
        inputs.result = resultWith(resultWord, partOfSpeech, definition);
    // The error column is applied only in these two rows, so every other row leaves errorMessage
    // unset.
    if (QTest::currentDataTag() == QByteArray("error replaces the line") ||
        QTest::currentDataTag() == QByteArray("empty error counts as none"))
        inputs.errorMessage = error;
    WatchAutoWordCard card(appLemmatizer());
    card.setInputs(inputs, {338.4, 190.35});
    QCOMPARE(card.headwordLabel()->text(), headword);
    QCOMPARE(card.partOfSpeechLabel() ? card.partOfSpeechLabel()->text() : QString(), posShown);
    QCOMPARE(card.definitionLabel() ? card.definitionLabel()->text() : QString(), line);
    // The error label exists exactly when the error text is non-empty; setting an empty string
    // counts as no error.
    QCOMPARE(card.errorLabel() != nullptr, !error.isEmpty());
    if (card.errorLabel())
        QCOMPARE(card.errorLabel()->text(), error);

    // Loading with a result already present shows the loading block.
    inputs.isLoading = true;
    card.setInputs(inputs, {338.4, 190.35});
    QVERIFY(!card.definitionLabel());
    QVERIFY(!card.errorLabel());
}

// Font sizes are fixed at widths 280 and 420; the value at 350 is compared within a tolerance
// because it is computed in floating point.
void TestWatchViews::cardMetrics()
{
    const auto small = WatchAutoWordCard::metricsFor(280);
    QCOMPARE(small.title, 17.0);
    QCOMPARE(small.body, 11.0);
    QCOMPARE(small.small, 8.0);
    const auto large = WatchAutoWordCard::metricsFor(420);
    QCOMPARE(large.title, 24.0);
    QCOMPARE(large.body, 13.0);
    QCOMPARE(large.small, 10.0);
    QVERIFY(std::abs(WatchAutoWordCard::metricsFor(350).loadingTitle - 17.255) < 1e-9);
}

void TestWatchViews::cardClicks()
{
    WatchAutoWordCard card(appLemmatizer());
    card.setInputs({QStringLiteral("ephemeral"),
                    resultWith("ephemeral", "adjective", "Lasting a very short time."), false, std::nullopt},
                   {280, 157.5});
    card.show();
    // Waits until the window is exposed, so the synthetic clicks below reach a mapped widget.
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QSignalSpy closes(&card, &WatchAutoWordCard::closeRequested);
    QSignalSpy expands(&card, &WatchAutoWordCard::expandRequested);
    QSignalSpy drags(&card, &WatchAutoWordCard::dragMoved);
    QTest::mouseClick(card.closeButton(), Qt::LeftButton);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(expands.count(), 0);
    // The empty lower half expands.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(140, 140));
    QCOMPARE(expands.count(), 1);
    // A move under 14 points stays a tap; a longer one is a drag, not a tap.
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(100, 100));
    // A move of 10 points from the press at (100,100) is under the 14-point threshold, so no drag
    // is reported.
    QMouseEvent shortMove(QEvent::MouseMove, QPointF(110, 100), card.mapToGlobal(QPointF(110, 100)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&card, &shortMove);
    QCOMPARE(drags.count(), 0);
    // A move of 30 points passes the threshold; the reported offset is measured from the press
    // point, which gives (30,0).
    QMouseEvent longMove(QEvent::MouseMove, QPointF(130, 100), card.mapToGlobal(QPointF(130, 100)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&card, &longMove);
    QCOMPARE(drags.count(), 1);
    QCOMPARE(drags[0][0].toPointF(), QPointF(30, 0));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(130, 100));
    // A release that ends a drag does not count as a tap, so the expand count stays at 1.
    QCOMPARE(expands.count(), 1);
}

QUILLOMARCH_GUITEST_MAIN(TestWatchViews)
#include "TestWatchViews.moc"
