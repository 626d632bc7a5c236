/*
 * Checks that the journal tab can be read. The first group of tests walks the accessibility
 * interfaces of the table, its cells and its headers. The pill tests measure contrast two ways:
 * with colours computed from `JournalCellDelegate` and `AppGradients` against the fixed palettes
 * from `tablePalette`, and by painting the table and sampling its pixels. The text and button
 * tests swap the application palette for `TextContrast`'s palette, rebuild `m_view` under it, and
 * restore the old palette with a scope guard. Each measurement uses `Contrast::ratio` and collects
 * every miss into one failure message instead of stopping at the first. `screenshot` saves a
 * filled tab and an empty tab to the artifacts directory.
 */
#include "AccessibilityWalk.h"
#include "JournalViewFixture.h"
#include "TestEnvironment.h"
#include "TextContrast.h"

#include "utilities/Contrast.h"
#include "views/journal/BrandButton.h"
#include "views/journal/JournalCellDelegate.h"
#include "views/journal/JournalHeaderView.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>

namespace {

// The palettes the table is read in: the application's light one and a
// dark one as desktops set it (dark rows, light text).
QPalette tablePalette(bool dark)
{
    // Each role the tests read is set explicitly, so the measured contrasts depend on these
    // colours alone and not on the desktop's default palette.
    if (!dark) {
        QPalette light;
        light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
        light.setColor(QPalette::WindowText, Qt::black);
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
        light.setColor(QPalette::Text, Qt::black);
        light.setColor(QPalette::Button, QColor(0xEF, 0xEF, 0xEF));
        light.setColor(QPalette::ButtonText, Qt::black);
        light.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
        light.setColor(QPalette::HighlightedText, Qt::white);
        return light;
    }
    // The dark palette keeps the same Highlight and HighlightedText as the light one and changes
    // only the surfaces and the text.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::AlternateBase, QColor(0x36, 0x36, 0x36));
    palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Button, QColor(0x3C, 0x3C, 0x3C));
    palette.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

} // namespace

// The tab for every reader: what a screen reader hears, text and pills that
// reach their contrast in each palette and state, and the screenshots.
class TestJournalViewReadability : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void screenReaderHearsTheRowButtonsAndHeaders();
    void screenReaderFindsEveryControlNamed();
    void pillColoursRead_data();
    void pillColoursRead();
    void pillsReadOnEveryRow_data();
    void pillsReadOnEveryRow();
    void textReadsInEveryPalette_data();
    void textReadsInEveryPalette();
    void buttonsReadInEveryState_data();
    void buttonsReadInEveryState();
    void screenshot();
};

void TestJournalViewReadability::init()
{
    openView();
}

void TestJournalViewReadability::cleanup()
{
    closeView();
}

// What a screen reader hears of the row buttons and the headers: each cell
// names what it does to which word, each header is named (the button
// columns by what their buttons do), and a header's action sorts as its
// click does.
void TestJournalViewReadability::screenReaderHearsTheRowButtonsAndHeaders()
{
    addEntries({entry("ubiquitous", "Found everywhere.")});
    QTableView* table = m_view->table();
    // `cellAt` on this table interface returns the accessible cell a screen reader would land on
    // for each row and column.
    QAccessibleTableInterface* cells = QAccessible::queryAccessibleInterface(table)->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->cellAt(0, JournalTableModel::PronounceColumn)->text(QAccessible::Name),
             QStringLiteral("Pronounce ubiquitous"));
    QCOMPARE(cells->cellAt(0, JournalTableModel::DeleteColumn)->text(QAccessible::Name),
             QStringLiteral("Delete ubiquitous"));
    QStringList tableHeaders;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        const auto headerCells = cells->cellAt(0, column)->tableCellInterface()->columnHeaderCells();
        tableHeaders << (headerCells.isEmpty() ? QStringLiteral("<none>") : headerCells.first()->text(QAccessible::Name));
    }
    // The button columns are named after what their buttons do, "Pronounce" and "Delete".
    const QStringList names{"Pronounce", "Word", "Definition", "Example", "POS", "Source", "Date", "Notes", "Delete"};
    QCOMPARE(tableHeaders, names);

    auto* header = qobject_cast<JournalHeaderView*>(table->horizontalHeader());
    QAccessibleInterface* headers = QAccessible::queryAccessibleInterface(header);
    // There is one accessible child per header section, and `indexOfChild` must map each child
    // back to its own section.
    QCOMPARE(headers->childCount(), int(JournalTableModel::ColumnCount));
    QStringList headerNames;
    for (int section = 0; section < headers->childCount(); ++section) {
        QAccessibleInterface* one = headers->child(section);
        QCOMPARE(one->role(), QAccessible::ColumnHeader);
        QCOMPARE(headers->indexOfChild(one), section);
        QVERIFY(one->state().focusable);
        QVERIFY(one->actionInterface());
        headerNames << one->text(QAccessible::Name);
    }
    QCOMPARE(headerNames, names);
    // Triggers the Word header's first action the way a screen reader would, with no click.
    QAccessibleActionInterface* word = headers->child(JournalTableModel::WordColumn)->actionInterface();
    word->doAction(word->actionNames().first());
    QCOMPARE(header->sortIndicatorSection(), int(JournalTableModel::WordColumn));
    // The first action sorts ascending and the second turns the order round, as two clicks on the
    // header do.
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    word->doAction(word->actionNames().first());
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The header's description reports the sort direction in words.
    QCOMPARE(headers->child(JournalTableModel::WordColumn)->text(QAccessible::Description),
             QStringLiteral("Sorted descending"));
}

void TestJournalViewReadability::screenReaderFindsEveryControlNamed()
{
    // Fifteen rows give the accessibility walk a full table. Each fault comes back as one line of
    // the failure message.
    addFifteenWords();
    const QStringList faults = AccessibilityWalk::faults(m_view.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestJournalViewReadability::pillColoursRead_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("alternate");
    QTest::newRow("light, plain row") << false << false;
    QTest::newRow("light, alternate row") << false << true;
    QTest::newRow("dark, plain row") << true << false;
    QTest::newRow("dark, alternate row") << true << true;
}

// Every colour a pill's text takes, along the whole gradient, against the
// row and the pill's fill over it.
void TestJournalViewReadability::pillColoursRead()
{
    QFETCH(bool, dark);
    QFETCH(bool, alternate);
    const QPalette palette = tablePalette(dark);
    // The row colour is Base or AlternateBase, depending on whether the row is a plain or an
    // alternate one.
    const QColor row = palette.color(alternate ? QPalette::AlternateBase : QPalette::Base);
    // The text gradient is chosen from the row colour. The wash is the pill's own fill.
    const BrandGradient text = JournalCellDelegate::readableBrandText(row);
    const BrandGradient& wash = AppGradients::brandWash();
    // Samples the gradient 21 times, at 0, 0.05, and so on up to 1.
    for (int step = 0; step <= 20; ++step) {
        const double at = step / 20.0;
        const QColor ink = text.colorAt(at);
        // Each ink is checked twice: on the bare row, and on the wash blended over the row by
        // `Contrast::composite`, as the pill's fill is seen.
        for (const QColor& under : {row, Contrast::composite(wash.colorAt(at), row)}) {
            QVERIFY2(Contrast::ratio(ink, under) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2 at %3: %4:1")
                                    .arg(ink.name(), under.name())
                                    .arg(at)
                                    .arg(Contrast::ratio(ink, under), 0, 'f', 2)));
        }
    }
}

void TestJournalViewReadability::pillsReadOnEveryRow_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The part-of-speech pills as painted: in each strip of a pill's text the
// strongest ink reaches 4.5:1 against the pill under it, on plain and
// alternate rows.
void TestJournalViewReadability::pillsReadOnEveryRow()
{
    QFETCH(bool, dark);
    // The palette is set on the view only, so the application palette is left untouched.
    m_view->setPalette(tablePalette(dark));
    addEntries({entry("ephemeral", "Lasting a very short time.", {}, QString("NOAD"), "adjective"),
                entry("serendipity", "Happy chance.", {}, QString("NOAD"), "adjective"),
                entry("petrichor", "The smell of rain.", {}, QString("NOAD"), "adjective")});
    QTableView* table = m_view->table();
    QTRY_COMPARE(table->model()->rowCount(), 3);
    // With no selection, no current index and no focus, every row is painted in its plain or
    // alternate colour and not highlighted.
    table->clearSelection();
    table->setCurrentIndex(QModelIndex());
    table->clearFocus();
    QCoreApplication::processEvents();
    // The pixels are read from one image of the viewport, so every row is measured in the same
    // paint.
    const QImage image = table->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        const QRect cellRect = table->visualRect(table->model()->index(row, JournalTableModel::PartOfSpeechColumn));
        QVERIFY(!cellRect.isEmpty());
        // The fill beside the text, inside the pill's round start.
        const QColor under = image.pixelColor(cellRect.left() + JournalCellDelegate::horizontalPadding + 3,
                                              cellRect.center().y());
        // In each third of the text (the gradient's start, middle and end)
        // the strongest ink: a stroke drawn in the full colour. Single
        // letters are not enough, a thin one never shows its colour whole.
        const int textLeft = cellRect.left() + JournalCellDelegate::horizontalPadding + 4;
        // The text strip is inset 4 px from each padded edge of the cell, which keeps the pill's
        // rounded ends out of it.
        const int textRight = cellRect.right() - JournalCellDelegate::horizontalPadding - 4;
        int inkLeft = -1;
        int inkRight = -1;
        // This is indexed by absolute x, hence the size `textRight + 1`. Each entry starts at 1.0,
        // the ratio of a colour with itself.
        QList<double> strongest(textRight + 1, 1.0);
        for (int x = textLeft; x <= textRight; ++x) {
            // Each x is scanned over a 15-pixel band centred on the cell, and the highest contrast
            // against the fill is kept.
            for (int y = cellRect.center().y() - 7; y <= cellRect.center().y() + 7; ++y) {
                strongest[x] = std::max(strongest[x], Contrast::ratio(image.pixelColor(x, y), under));
            }
            // A column counts as ink once some pixel in it reaches 1.3:1. `inkLeft` keeps the
            // first such x and `inkRight` the last.
            if (strongest[x] >= 1.3) {
                inkLeft = inkLeft < 0 ? x : inkLeft;
                inkRight = x;
            }
        }
        // At least 13 columns of ink must be found, or the text was not painted at all.
        QVERIFY2(inkLeft >= 0 && inkRight - inkLeft >= 12, "the pill's text is drawn");
        // For example, ink from x 100 to 144 spans 45 columns, so a third is 15 and the parts are
        // 100–114, 115–129 and 130–144. With 46 columns the last part takes the leftover and runs
        // to 145.
        const int third = (inkRight - inkLeft + 1) / 3;
        for (int part = 0; part < 3; ++part) {
            const int from = inkLeft + part * third;
            const int to = part == 2 ? inkRight : from + third - 1;
            // Takes the maximum over the part's inclusive range, `from` through `to`.
            const double best = *std::max_element(strongest.begin() + from, strongest.begin() + to + 1);
            QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("row %1, x %2-%3: the strongest ink is %4:1 on %5")
                                                 .arg(row)
                                                 .arg(from)
                                                 .arg(to)
                                                 .arg(best, 0, 'f', 2)
                                                 .arg(under.name())));
        }
    }
}

void TestJournalViewReadability::textReadsInEveryPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Every text of the journal reaches 4.5:1 against what is drawn under it:
// the empty page's lines, the toolbar's ("entries", the total, the search
// field's placeholder) and, in the table, the column titles, the dates and
// the faint placeholders of a blank row's empty cells.
void TestJournalViewReadability::textReadsInEveryPalette()
{
    QFETCH(bool, dark);
    // The guard puts the old palette back on every exit, including a failed `QVERIFY`, which
    // returns early.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(TextContrast::palette(dark));
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    // Replacing the fixture's view builds a new one that starts under the swapped palette.
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), nullptr);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // These first faults are measured before any entry exists, so they cover the empty page.
    QStringList faults = TextContrast::faults(m_view.get()); // the empty page
    addEntries({entry("ephemeral", "Lasting a very short time.")});
    // Add Word inserts a blank row, so the table holds the word and one row of empty cells with
    // placeholders.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("addWord"), Qt::LeftButton);
    QTableView* table = m_view->table();
    QTRY_COMPARE(table->model()->rowCount(), 2);
    table->clearSelection();
    table->setCurrentIndex(QModelIndex());
    table->clearFocus();
    faults << TextContrast::faults(m_view.get());

    // Painted cells: a text's strongest pixel (one its letters cover whole)
    // against the row beside it.
    const QImage image = TextContrast::picture(table->viewport());
    const int scale = TextContrast::pictureScale;
    for (int row = 0; row < 2; ++row) {
        for (const int column : {int(JournalTableModel::WordColumn), int(JournalTableModel::DefinitionColumn),
                                 int(JournalTableModel::ExampleColumn), int(JournalTableModel::SourceColumn),
                                 int(JournalTableModel::DateColumn), int(JournalTableModel::NotesColumn)}) {
            const QModelIndex index = table->model()->index(row, column);
            // A Source cell with text is drawn as a pill and measured elsewhere. An empty Source
            // cell is still checked, for its placeholder.
            if (!table->model()->data(index, Qt::DisplayRole).toString().isEmpty() &&
                column == JournalTableModel::SourceColumn) {
                continue; // a pill, measured on its own
            }
            // The cell is inset 2 px on each side to keep grid lines out, then scaled into the
            // picture.
            const QRect rect(table->visualRect(index).adjusted(2, 2, -2, -2).topLeft() * scale,
                             table->visualRect(index).adjusted(2, 2, -2, -2).size() * scale);
            // The background is taken from the left edge of the inset cell, at mid-height, where
            // no letter is drawn.
            const QColor under = image.pixelColor(rect.left(), rect.center().y());
            // This starts at 1, so a cell with nothing drawn in it stays at 1:1 and is reported.
            double strongest = 1;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    strongest = std::max(strongest, Contrast::ratio(image.pixelColor(x, y), under));
                }
            }
            if (strongest < Contrast::textMinimum) {
                faults << QStringLiteral("cell %1,%2: %3:1 on %4")
                              .arg(row)
                              .arg(column)
                              .arg(strongest, 0, 'f', 2)
                              .arg(under.name());
            }
        }
    }
    const QImage header = TextContrast::picture(table->horizontalHeader()->viewport());
    // Pixel (1, 1) of the header picture is taken as the colour behind every title.
    const QColor headerUnder = header.pixelColor(1, 1);
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        // Columns with no title have nothing to measure.
        if (table->model()->headerData(column, Qt::Horizontal).toString().isEmpty()) {
            continue;
        }
        const int left = table->horizontalHeader()->sectionViewportPosition(column) * scale;
        const int width = table->horizontalHeader()->sectionSize(column) * scale;
        double strongest = 1;
        // The bottom `2 * scale` rows are left out, which keeps the line drawn under the titles
        // from counting as text.
        for (int y = 0; y < header.height() - 2 * scale; ++y) { // above the line under the titles
            // The section's span is clamped to the picture, in case a section reaches past the
            // visible viewport.
            for (int x = std::max(0, left); x < std::min(header.width(), left + width); ++x) {
                strongest = std::max(strongest, Contrast::ratio(header.pixelColor(x, y), headerUnder));
            }
        }
        if (strongest < Contrast::textMinimum) {
            faults << QStringLiteral("column title %1: %2:1").arg(column).arg(strongest, 0, 'f', 2);
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestJournalViewReadability::buttonsReadInEveryState_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("pressed");
    // This gives 12 rows: two palettes, times two modes, times resting, hovered and pressed.
    for (const bool dark : {false, true}) {
        const char* palette = dark ? "dark" : "light";
        for (const bool playing : {false, true}) {
            const char* mode = playing ? "playing" : "idle";
            QTest::addRow("%s, %s, resting", palette, mode) << dark << playing << false << false;
            QTest::addRow("%s, %s, hovered", palette, mode) << dark << playing << true << false;
            // A pressed row is also hovered, since a held button is under the pointer.
            QTest::addRow("%s, %s, pressed", palette, mode) << dark << playing << true << true;
        }
    }
}

// The buttons that draw their own label and fill (Play All, its Stop while
// playing, Export CSV, Add Word): each label reaches 4.5:1 on the fill under
// it, resting on its faint wash, white on the full gradient under the
// pointer, and held down.
void TestJournalViewReadability::buttonsReadInEveryState()
{
    QFETCH(bool, dark);
    QFETCH(bool, playing);
    QFETCH(bool, hovered);
    QFETCH(bool, pressed);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(TextContrast::palette(dark));
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), nullptr);
    // The fake speaker is needed, so that `holdWords` can keep Play All showing its Stop label.
    m_view->setSpeaker(m_speaker);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    addEntries({entry("ephemeral", "Lasting a very short time.")});
    if (playing) {
        m_speaker->holdWords = true;
        QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
        // Holding the only word keeps the label at "Stop (1/1)" while it is measured.
        QTRY_COMPARE(buttonText("playAll"), QStringLiteral("Stop (1/1)"));
    }
    // On exit this clicks Stop and then frees the held word, so the fixture's speaker is not left
    // blocked.
    const auto stop = qScopeGuard([this, playing] {
        if (playing) {
            QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
            m_speaker->release.release();
        }
    });

    QStringList faults;
    for (const char* name : {"playAll", "export", "addWord"}) {
        auto* button = m_view->findChild<BrandButton*>(name);
        QVERIFY(button);
        if (hovered) {
            const QPointF inside(button->rect().center());
            // An enter event with local, window and global positions is sent straight to the
            // button, which makes it hovered without moving the real pointer.
            QEnterEvent enter(inside, button->mapTo(m_view.get(), inside), button->mapToGlobal(inside));
            QApplication::sendEvent(button, &enter);
            QVERIFY(button->isHovered());
        }
        button->setDown(pressed);
        // `TextContrast::lowest` gives the weakest contrast of the button's label against its fill
        // as painted in the view.
        const double ratio = TextContrast::lowest(m_view.get(), button);
        if (ratio < Contrast::textMinimum) {
            faults << QStringLiteral("%1: %2:1").arg(button->text()).arg(ratio, 0, 'f', 2);
        }
        // Press and hover are undone after each button, so the next one is measured from rest.
        button->setDown(false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestJournalViewReadability::screenshot()
{
    // A fixed start time makes the dates in the screenshot the same on every run.
    ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 30)));
    // The entries are built inside lambdas, so each one is made only when called in the loop
    // below, after the clock has advanced for the previous entry.
    const QList<std::function<WordEntry()>> words = {
        [] { return entry("ephemeral", "Lasting for a very short time.", "", "NOAD", "adjective", "Fame in the age of feeds is ephemeral."); },
        [] { return entry("serendipity", "The occurrence of events by chance in a happy way.", "Heard in a podcast", "Wiktionary",
              "noun", "It was pure serendipity that we met."); },
        [] { return entry("laconic", "Using very few words.", "Synonyms: terse, brief. Antonyms: verbose, wordy", "AI",
              "adjective", "His laconic reply ended the debate."); },
        [] { return entry("quell", "Put an end to, typically by force.", "", "Free Dictionary API", "verb", ""); },
        [] { return entry("petrichor", "A pleasant smell that accompanies the first rain.", "my favourite word", std::nullopt, "noun",
              ""); },
    };
    for (const auto& make : words) {
        addEntries({make()});
        // The entries are one day apart, so each row shows a different date.
        clock.advance(86'400'000);
    }
    // Adds a blank row that becomes row 0 as the newest, then types "halcyon" into its word cell
    // with Return.
    JournalWait::addBlank(*m_storage);
    commitWithReturn(0, JournalTableModel::WordColumn, "halcyon");
    JournalWait::settled(*m_storage);
    // With no current index, no cell shows a focus frame in the picture.
    m_view->table()->setCurrentIndex(QModelIndex());
    m_view->resize(1320, 420);
    // A short wait lets the resize repaint before the grab.
    QTest::qWait(50);
    const QString path = TestEnvironment::artifactsDir() + "/journal-tab.png";
    QVERIFY(m_view->grab().save(path));

    // A separate database in the same directory gives a second view with no entries, for the
    // empty-page picture.
    JournalStorage empty(m_dir->filePath("empty.db"));
    QTRY_VERIFY(empty.hasLoaded());
    JournalView emptyView(empty, testSpeakers(), nullptr);
    emptyView.resize(900, 420);
    emptyView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&emptyView));
    QVERIFY(emptyView.grab().save(TestEnvironment::artifactsDir() + "/journal-empty.png"));
}

QUILLOMARCH_GUITEST_MAIN(TestJournalViewReadability)
#include "TestJournalViewReadability.moc"
