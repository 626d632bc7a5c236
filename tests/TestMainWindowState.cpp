/*
 * Checks the main window's tab model against scripted steps. Each data row replays open, close and
 * select steps on a fresh MainWindowState, then compares the open tabs' words and the selected
 * tab's debug name. The other tests cover TabID equality and hashing, the fresh loading state and
 * new id of a reopened tab, and the rule that the tab list changes before selectedTabIDChanged
 * fires.
 */
#include "TestEnvironment.h"

#include "shell/MainWindowState.h"

#include <QtTest>

// The main window's tab model: opening, selecting and closing word tabs.
class TestMainWindowState : public QObject
{
    Q_OBJECT

private slots:
    void openCloseSequences_data();
    void openCloseSequences();
    void tabIdEqualityIsCaseSensitive();
    void newTabsStartLoadingWithFreshIds();
    void listChangesBeforeSelection();
};

using Steps = QStringList;

// Steps: "open:<word>", "close:<word>", "select:<tab>" (main, journal, word:<w>).
// Expected: the open tabs' words in order, and the selected tab's name.
void TestMainWindowState::openCloseSequences_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("selected");

    // Words that are empty or only whitespace open no tab, and the selection stays on main, where
    // a fresh state starts.
    QTest::newRow("empty text changes nothing") << Steps{"open:", "open:   ", "open:\n\t"} << QStringList{}
                                                << "main";
    QTest::newRow("trimmed word opens and is selected")
        << Steps{"open:  ephemeral\n"} << QStringList{"ephemeral"} << "word(ephemeral)";
    QTest::newRow("other case selects the open tab's own spelling")
        << Steps{"open:serendipity", "select:main", "open:Serendipity"} << QStringList{"serendipity"}
        << "word(serendipity)";
    QTest::newRow("case kept for a new tab") << Steps{"open:Ephemeral"} << QStringList{"Ephemeral"}
                                             << "word(Ephemeral)";
    QTest::newRow("tabs keep opening order")
        << Steps{"open:alpha", "open:beta", "open:gamma", "open:ALPHA"} << QStringList{"alpha", "beta", "gamma"}
        << "word(alpha)";
    // Trace: the tabs are alpha, ephemeral and beta, and ephemeral is selected. Closing it with
    // "EPHEMERAL" matches it regardless of case, so beta, the last remaining tab, is selected
    // rather than alpha.
    QTest::newRow("closing selected selects the last remaining")
        << Steps{"open:alpha", "open:ephemeral", "open:beta", "select:word:ephemeral", "close:EPHEMERAL"}
        << QStringList{"alpha", "beta"} << "word(beta)";
    QTest::newRow("closing the only tab selects Explore")
        << Steps{"open:ephemeral", "close:Ephemeral"} << QStringList{} << "main";
    // Trace: beta is closed unselected, alpha is selected, then gamma opens and takes the
    // selection. Closing alpha, which is no longer selected, leaves gamma selected.
    QTest::newRow("closing another tab keeps the selection")
        << Steps{"open:alpha", "open:beta", "close:beta", "select:word:alpha", "open:gamma", "close:alpha"}
        << QStringList{"gamma"} << "word(gamma)";
    QTest::newRow("closing a word tab while journal is selected")
        << Steps{"open:alpha", "select:journal", "close:alpha"} << QStringList{} << "journal";
    // Only opening trims its word, so " ephemeral" with a leading space matches no tab and nothing
    // closes.
    QTest::newRow("close is not trimmed") << Steps{"open:ephemeral", "close: ephemeral"}
                                          << QStringList{"ephemeral"} << "word(ephemeral)";
    QTest::newRow("closing an unknown word changes nothing")
        << Steps{"open:alpha", "close:beta"} << QStringList{"alpha"} << "word(alpha)";
    // The selection "word:BETA" differs in case from the tab, yet closing beta still moves the
    // selection, here to alpha.
    QTest::newRow("a selection in another case still counts as the closed tab")
        << Steps{"open:alpha", "open:beta", "select:word:BETA", "close:beta"} << QStringList{"alpha"}
        << "word(alpha)";
}

void TestMainWindowState::openCloseSequences()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, tabs);
    QFETCH(QString, selected);

    MainWindowState state;
    for (const QString& step : steps) {
        // With no end field given, section keeps everything after the first colon.
        // "select:word:BETA" yields "word:BETA", and "open:  ephemeral\n" keeps its whitespace,
        // which is left for addOrSelectDefinitionTab to trim.
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("open:"))) {
            state.addOrSelectDefinitionTab(argument);
        } else if (step.startsWith(QLatin1String("close:"))) {
            state.closeDefinitionTab(argument);
        } else if (argument == QLatin1String("main")) {
            state.setSelectedTabID(TabID::main());
        } else if (argument == QLatin1String("journal")) {
            state.setSelectedTabID(TabID::journal());
        } else {
            // The second section takes the word after "word:", here "BETA", exactly as written.
            state.setSelectedTabID(TabID::word(argument.section(QLatin1Char(':'), 1)));
        }
    }
    QStringList words;
    for (const auto& tab : state.openDefinitionTabs()) {
        words.append(tab->word());
    }
    QCOMPARE(words, tabs);
    QCOMPARE(state.selectedTabID().debugName(), selected);
}

void TestMainWindowState::tabIdEqualityIsCaseSensitive()
{
    QVERIFY(TabID::word("Ephemeral") != TabID::word("ephemeral"));
    QVERIFY(TabID::word("ephemeral") == TabID::word("ephemeral"));
    QVERIFY(TabID::main() != TabID::word(QString()));
    // The list holds seven ids, with word("a") twice. Expecting six shows that duplicates collapse
    // in the set while "a" and "A" stay apart, so TabID must be hashable.
    QSet<TabID> ids{TabID::main(), TabID::journal(), TabID::watch(), TabID::preferences(), TabID::word("a"),
                    TabID::word("A"), TabID::word("a")};
    QCOMPARE(ids.size(), 6);
}

void TestMainWindowState::newTabsStartLoadingWithFreshIds()
{
    MainWindowState state;
    state.addOrSelectDefinitionTab("ephemeral");
    // first is read again after its tab is closed, so the reopened tab's id can be compared with
    // the old one.
    const auto first = state.openDefinitionTabs().first();
    QVERIFY(first->isLoading());
    QVERIFY(!first->result() && !first->error() && !first->aiLoading());
    state.closeDefinitionTab("ephemeral");
    state.addOrSelectDefinitionTab("ephemeral");
    QVERIFY(state.openDefinitionTabs().first()->id() != first->id());
}

void TestMainWindowState::listChangesBeforeSelection()
{
    // A view that redraws on the selection must already find the new tab.
    MainWindowState state;
    bool tabPresentAtSelection = false;
    // The flag becomes true only if the signal fires and the tab can already be found at that
    // moment, so opening a new word must emit selectedTabIDChanged.
    connect(&state, &MainWindowState::selectedTabIDChanged, this,
            [&] { tabPresentAtSelection = bool(state.definitionTab("ephemeral")); });
    state.addOrSelectDefinitionTab("ephemeral");
    QVERIFY(tabPresentAtSelection);
}

QUILLOMARCH_TEST_MAIN(TestMainWindowState)
#include "TestMainWindowState.moc"
