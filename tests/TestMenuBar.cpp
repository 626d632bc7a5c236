/*
 * Qt Test cases for the menu-bar window, built on the shared MenuBarFixture. Most tests build a
 * view with makeView, act on it with key presses, clicks or sent events, and compare the action
 * names the fixture records in m_calls, in order, with what they expect. initTestCase installs
 * ReturnKeyActivation and AccessibleRoles once for the whole run, and init and cleanup rebuild and
 * tear down the fixture around every test. Data-driven cases pair a _data slot that adds rows with
 * a slot that fetches them. Tests that change the application palette put it back through a scope
 * guard, so later tests see the original.
 */
#include "JournalWait.h"
#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "MenuBarFixture.h"
#include "TestEnvironment.h"
#include "TextContrast.h"

#include "app/MenuBarExtra.h"
#include "shell/MenuBarPopoverCoordinator.h"
#include "utilities/Contrast.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/CountBadge.h"
#include "views/widgets/ReturnKeyActivation.h"
#include "views/menubar/HoverButton.h"
#include "views/menubar/KeyboardShortcutHandler.h"
#include "views/menubar/KeyboardShortcutView.h"
#include "views/menubar/MenuBarAnchor.h"
#include "views/menubar/MenuBarView.h"
#include "views/widgets/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// The menu-bar window's field, actions and shortcuts, its count badge, its
// look, and where and how it opens; the recent lookups have a test of their own.
class TestMenuBar : public QObject, private MenuBarFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void actions_data();
    void actions();
    void blankSubmitKeepsTextAndClearButton();
    void clearButtonEmptiesTheFieldOnly();
    void clearButtonFromTheKeyboardLeavesItInTheField();

    void shortcuts_data();
    void shortcuts();
    void shortcutsLiveOnlyWhileShown();
    void newActionsTakeEffectWithoutReinstalling();

    void badgeFollowsTheJournal();
    void badgeHoldsItsNumber_data();
    void badgeHoldsItsNumber();
    void badgeDigitsRead_data();
    void badgeDigitsRead();
    void textReadsInEveryPalette_data();
    void textReadsInEveryPalette();
    void fieldTakesFocusAfterAppearing();

    void anchor_data();
    void anchor();
    void popupOpensThroughTheFlagWithoutATray();
    void popoverIsOnTheAccessibilityBus();
    void rowsAreKeyboardStopsInReadingOrder_data();
    void rowsAreKeyboardStopsInReadingOrder();

    void screenshot();

private:
    // Clicks the named row's button and returns an empty string, or a message naming the row when
    // no such button exists.
    QString clickRow(const QString& objectName);
};

// Runs once, before any view is built, so every view in this run is made with both installs in
// place; the Return-on-a-row and accessibility checks below depend on that.
void TestMenuBar::initTestCase()
{
    ReturnKeyActivation::install();
    AccessibleRoles::install();
}

void TestMenuBar::init()
{
    // Each test starts from a fresh fixture and then adds its own recent words through makeView or
    // startDictionary.
    initFixture();
}

void TestMenuBar::cleanup()
{
    cleanupFixture();
}

QString TestMenuBar::clickRow(const QString& objectName)
{
    // findChild picks one match when several buttons share a name, so callers that click a recent
    // row build the view with a single recent word.
    auto* button = m_view->findChild<QAbstractButton*>(objectName);
    if (!button) {
        // The message is fit for QVERIFY2, so a missing row fails with its name instead of
        // dereferencing null.
        return QStringLiteral("no row %1").arg(objectName);
    }
    button->click();
    return QString();
}

// Each row gives the field's text, the trigger ("return" for the key, otherwise a row's object
// name), the calls expected in order, and the field's text afterwards. Dismiss comes before
// lookup, journal and preferences, while quit is recorded alone.
void TestMenuBar::actions_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("fieldAfter");

    // The leading and trailing spaces and the newline are trimmed for the lookup, and a successful
    // submit empties the field.
    QTest::newRow("submit trims spaces and newline") << "  serene  \n" << "return"
                                                     << QStringList{"dismiss", "lookup:serene"} << "";
    QTest::newRow("submit keeps inner spaces") << " ice cream " << "return"
                                               << QStringList{"dismiss", "lookup:ice cream"} << "";
    // Only spaces trim to nothing, so no call is made and the spaces stay in the field.
    QTest::newRow("blank submit does nothing") << "   " << "return" << QStringList{} << "   ";
    QTest::newRow("empty submit does nothing") << "" << "return" << QStringList{} << "";
    // The word is looked up with the case it is listed in, "Ephemeral", not lowered.
    QTest::newRow("recent row looks up as listed") << "" << "recentLookupButton"
                                                   << QStringList{"dismiss", "lookup:Ephemeral"} << "";
    // Opening the journal leaves the typed "x" in place; only a submitted lookup empties the
    // field.
    QTest::newRow("open journal dismisses first") << "x" << "openJournalRow" << QStringList{"dismiss", "journal"}
                                                  << "x";
    QTest::newRow("preferences dismiss first") << "" << "preferencesRow" << QStringList{"dismiss", "preferences"}
                                               << "";
    QTest::newRow("quit does not dismiss") << "" << "quitRow" << QStringList{"quit"} << "";
}

void TestMenuBar::actions()
{
    QFETCH(QString, typed);
    QFETCH(QString, trigger);
    QFETCH(QStringList, calls);
    QFETCH(QString, fieldAfter);

    // One recent word, so the single recentLookupButton is the one clickRow finds.
    makeView({"Ephemeral"});
    auto* field = m_view->findChild<QLineEdit*>("lookupField");
    QVERIFY(field);
    field->setText(typed);
    if (trigger == "return") {
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        const QString problem = clickRow(trigger);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // Compared as ordered lists, so a dismiss that came after the action would fail as surely as a
    // missing one.
    QCOMPARE(m_calls, calls);
    QCOMPARE(field->text(), fieldAfter);
}

// The clear button follows whether the field holds any text, spaces included, and an ignored blank
// submit must not hide it or empty the field.
void TestMenuBar::blankSubmitKeepsTextAndClearButton()
{
    makeView();
    auto* field = m_view->findChild<QLineEdit*>("lookupField");
    auto* clear = m_view->findChild<QToolButton*>("clearLookupButton");
    QVERIFY(!clear->isVisible());
    // Real key events, so the button's visibility updates from editing and not from setText.
    QTest::keyClicks(field, "   ");
    QVERIFY(clear->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->text(), QString("   "));
    QVERIFY(clear->isVisible());
    QVERIFY(m_calls.isEmpty());
}

// Clearing must only empty the field: the icon is checked by its symbol name, and nothing is
// dismissed or looked up.
void TestMenuBar::clearButtonEmptiesTheFieldOnly()
{
    makeView();
    auto* field = m_view->findChild<QLineEdit*>("lookupField");
    auto* clear = m_view->findChild<QToolButton*>("clearLookupButton");
    // The icon is picked by a symbol name held in a dynamic property, so the test reads the
    // property instead of the pixels.
    QCOMPARE(clear->property(Symbols::propertyName).toString(), QString("xmark.circle.fill"));
    field->setText("serendipity");
    clear->click();
    QCOMPARE(field->text(), QString());
    QVERIFY(!clear->isVisible());
    QVERIFY(m_calls.isEmpty()); // neither dismissed nor looked up
}

// With text in the field, Tab goes on to the clear button, which shows it
// has the keyboard; Space there clears the field and the keyboard goes back
// into it, not on to the rows after the button that went.
void TestMenuBar::clearButtonFromTheKeyboardLeavesItInTheField()
{
    makeView({"serene"});
    auto* field = m_view->findChild<QLineEdit*>("lookupField");
    auto* clear = m_view->findChild<QToolButton*>("clearLookupButton");
    // QTRY_ because the field gets focus some time after the window appears, not when it is built.
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, "seren");
    // The clear button shows only once there is text, which is why the word is typed before Tab.
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(clear));
    QVERIFY2(FocusWalk::showsFocus(clear), "the clear button shows no focus");
    QTest::keyClick(clear, Qt::Key_Space);
    QCOMPARE(field->text(), QString());
    // Focus returns to the field after the clear button hides, so this waits instead of checking
    // at once.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    QVERIFY(m_calls.isEmpty());
}

// Each row gives a key, a modifier mask, the calls expected and whether the key is kept from the
// field. Ctrl with Shift or Alt added still fires, while Alt alone, a bare letter or an unbound
// Ctrl letter passes through.
void TestMenuBar::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("swallowed");

    // Held as int because the columns are int; shortcuts() casts them back to the Qt types.
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+J opens the journal") << int(Qt::Key_J) << ctrl << QStringList{"dismiss", "journal"} << true;
    QTest::newRow("Ctrl+, opens preferences") << int(Qt::Key_Comma) << ctrl
                                              << QStringList{"dismiss", "preferences"} << true;
    QTest::newRow("Ctrl+Q quits") << int(Qt::Key_Q) << ctrl << QStringList{"quit"} << true;
    QTest::newRow("Ctrl+Shift+J still fires") << int(Qt::Key_J) << (ctrl | int(Qt::ShiftModifier))
                                              << QStringList{"dismiss", "journal"} << true;
    QTest::newRow("Ctrl+Alt+Q still fires") << int(Qt::Key_Q) << (ctrl | int(Qt::AltModifier))
                                            << QStringList{"quit"} << true;
    // K is not bound, so nothing is called; for passing keys with a modifier the field's text is
    // not checked.
    QTest::newRow("Ctrl+K passes") << int(Qt::Key_K) << ctrl << QStringList{} << false;
    QTest::newRow("plain j passes") << int(Qt::Key_J) << int(Qt::NoModifier) << QStringList{} << false;
    QTest::newRow("Alt+Q passes") << int(Qt::Key_Q) << int(Qt::AltModifier) << QStringList{} << false;
}

void TestMenuBar::shortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, calls);
    QFETCH(bool, swallowed);

    makeView();
    // An application-wide Ctrl+Q, as a main window's Quit action would be.
    int appQuitTriggered = 0;
    // Parented to the host, so the action goes when the fixture's host does.
    auto* appQuit = new QAction("Quit", m_host.get());
    appQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // An ApplicationShortcut fires from any window, so it competes with the view's own Ctrl+Q
    // unless the view takes the key first.
    appQuit->setShortcutContext(Qt::ApplicationShortcut);
    connect(appQuit, &QAction::triggered, this, [&appQuitTriggered] { ++appQuitTriggered; });
    m_host->addAction(appQuit);

    auto* field = m_view->findChild<QLineEdit*>("lookupField");
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(m_calls, calls);
    // Whatever the row, the application-wide Quit must never run while the menu-bar window has the
    // keys.
    QCOMPARE(appQuitTriggered, 0);
    // Swallowed keys leave the field empty; of the passing rows only the bare j is checked, since
    // it alone should type a letter.
    if (swallowed) {
        QCOMPARE(field->text(), QString()); // the field never saw the key
    } else if (modifiers == Qt::NoModifier) {
        QCOMPARE(field->text(), QString("j"));
    }
}

// The view's key monitor is installed while the window is shown and removed when it is hidden.
// monitorInstallCount counts the installs, so reaching 2 on the second show proves the monitor was
// put back in, not kept alive while hidden.
void TestMenuBar::shortcutsLiveOnlyWhileShown()
{
    makeView();
    auto* watch = m_view->findChild<KeyboardShortcutView*>();
    QVERIFY(watch);
    // makeView has already shown the window, so exactly one monitor is in place.
    QVERIFY(watch->isMonitoring());
    QCOMPARE(watch->monitorInstallCount(), 1);

    // Another window of the app, with its own Ctrl+Q action: while the
    // menu-bar window is shown, the keys belong to it...
    QWidget other;
    auto* otherField = new QLineEdit(&other);
    int appQuitTriggered = 0;
    auto* appQuit = new QAction("Quit", &other);
    appQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    appQuit->setShortcutContext(Qt::ApplicationShortcut);
    connect(appQuit, &QAction::triggered, this, [&appQuitTriggered] { ++appQuitTriggered; });
    other.addAction(appQuit);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    otherField->setFocus();
    // The key goes to a field in another, active window, yet the menu-bar view records quit and
    // the app's own action gets nothing.
    QTest::keyClick(otherField, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_calls, QStringList{"quit"});
    QCOMPARE(appQuitTriggered, 0);

    // ...and once it is hidden, they are the app's again.
    m_host->hide();
    // Hiding removes the monitor at once, with no wait.
    QVERIFY(!watch->isMonitoring());
    m_calls.clear();
    QTest::keyClick(otherField, Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+J no longer reaches the view either.
    QTest::keyClick(otherField, Qt::Key_J, Qt::ControlModifier);
    QVERIFY(m_calls.isEmpty());
    // Only the Ctrl+Q reaches the app's action, and once.
    QCOMPARE(appQuitTriggered, 1);

    m_host->show();
    QVERIFY(watch->isMonitoring());
    // Showing again installs a second monitor.
    QCOMPARE(watch->monitorInstallCount(), 2);
}

// updateView hands new callbacks to an existing view without reinstalling its monitor: the count
// stays 1 while Ctrl+J switches from j1 to j2. A handler with no quit callback still takes Ctrl+Q,
// and updateView on a widget of another type leaves it alone.
void TestMenuBar::newActionsTakeEffectWithoutReinstalling()
{
    QWidget host;
    QStringList calls;
    // The handler is a temporary that ends with this statement, so the view must keep its own
    // copies of the callbacks for the clicks below to run them.
    KeyboardShortcutView* view =
        KeyboardShortcutHandler{[&] { calls << "j1"; }, [&] { calls << ",1"; }, [&] { calls << "q1"; }}.makeView(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Keys go to host itself; the view made in it picks them up.
    QTest::keyClick(&host, Qt::Key_J, Qt::ControlModifier);
    KeyboardShortcutHandler{[&] { calls << "j2"; }, [&] { calls << ",2"; }, {}}.updateView(view);
    QTest::keyClick(&host, Qt::Key_J, Qt::ControlModifier);
    QTest::keyClick(&host, Qt::Key_Q, Qt::ControlModifier); // no action now: still swallowed, nothing runs
    // Both Ctrl+J presses run, each with the callback current at the time; no comma callback and
    // no q1 ever runs.
    QCOMPARE(calls, (QStringList{"j1", "j2"}));
    QCOMPARE(view->monitorInstallCount(), 1);

    QLabel notAView;
    // Must not crash or change the label.
    KeyboardShortcutHandler{}.updateView(&notAView); // any other widget is left alone
}

// The badge shows the journal's entry count and updates on each add and remove with no explicit
// refresh; at one digit it is a 22 px square, and a long count widens it but keeps the height.
void TestMenuBar::badgeFollowsTheJournal()
{
    makeView();
    auto* badge = m_view->findChild<CountBadge*>("countBadge");
    QCOMPARE(badge->text(), QString("0"));
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->sizeHint(), QSize(22, 22));

    // Only an add that is stored moves the count, so the result is checked before the badge.
    QCOMPARE(JournalWait::add(*m_journal, WordEntry::make("serene", "calm", "adjective", "", "", QString("NOAD"))),
             JournalAddResult::stored);
    QCOMPARE(badge->text(), QString("1"));
    JournalWait::add(*m_journal, WordEntry::make("lucid", "clear", "adjective", "", "", QString("NOAD")));
    QCOMPARE(badge->text(), QString("2"));
    // Removing the first entry by its id takes the count from 2 back to 1.
    JournalWait::remove(*m_journal, m_journal->entries().first().id);
    QCOMPARE(badge->text(), QString("1"));

    // Set on the badge directly, away from the journal, to test the widening alone.
    badge->setCount(1234567);
    QVERIFY2(badge->sizeHint().width() > 22, "a long count widens the badge");
    QCOMPARE(badge->sizeHint().height(), 22);
}

// Fourteen rows: seven counts of one to seven digits, each at a minimum side of 22 and of 24.
void TestMenuBar::badgeHoldsItsNumber_data()
{
    QTest::addColumn<qlonglong>("count");
    QTest::addColumn<int>("minimumSide");
    for (const int side : {22, 24}) {
        for (const qlonglong count : {0LL, 7LL, 42LL, 999LL, 1234LL, 98765LL, 1234567LL}) {
            QTest::addRow("%lld at least %d px", count, side) << count << side;
        }
    }
}

// The badge is exactly the minimum side high and at least that wide, and no white digit pixel
// touches the image's border or the green showing around the badge.
void TestMenuBar::badgeHoldsItsNumber()
{
    QFETCH(qlonglong, count);
    QFETCH(int, minimumSide);
    CountBadge badge;
    badge.setMinimumSide(minimumSide);
    badge.setCount(count);
    // Sized to its own hint, so the checks below are of the size the badge asks for.
    badge.resize(badge.sizeHint());
    QCOMPARE(badge.height(), minimumSide);
    QVERIFY(badge.width() >= minimumSide);

    // Drawn on pure green, which the brand gradient never comes near: a
    // white digit pixel beside a green one has spilled out of the badge.
    QImage image(badge.size(), QImage::Format_ARGB32);
    image.fill(QColor(0, 255, 0));
    badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Loose thresholds, so the blended edges of the digits count as white or green only when
    // clearly so.
    const auto white = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; };
    const auto green = [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 80 && qBlue(p) < 80; };
    int digits = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only white pixels are checked, each against itself and its eight neighbours.
            if (!white(image.pixel(x, y))) {
                continue;
            }
            ++digits;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint at(x + dx, y + dy);
                    // A neighbour off the image counts as outside too, so a white pixel at x = 0
                    // fails through its neighbour at x = -1.
                    const bool outside = !image.rect().contains(at) || green(image.pixel(at));
                    QVERIFY2(!outside, qPrintable(QStringLiteral("digit ink at %1,%2 of a %3 x %4 badge lies on its "
                                                                 "edge or outside it")
                                                      .arg(x)
                                                      .arg(y)
                                                      .arg(badge.width())
                                                      .arg(badge.height())));
                }
            }
        }
    }
    // Without this, a badge that draws no number would pass the loop above.
    QVERIFY2(digits > 0, "the number is drawn");
}

// Sixteen rows: two palettes, two minimum sides, and counts of one, two, four and five digits.
void TestMenuBar::badgeDigitsRead_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<qlonglong>("count");
    QTest::addColumn<int>("minimumSide");
    for (const bool dark : {false, true}) {
        for (const int side : {22, 24}) {
            for (const qlonglong count : {7LL, 42LL, 1234LL, 98765LL}) {
                QTest::addRow("%s, %lld at least %d px", dark ? "dark" : "light", count, side)
                    << dark << count << side;
            }
        }
    }
}

// Each pixel of the digits, drawn whole (no font smoothing), against the
// pixel of the badge's fill under it: 4.5:1 wherever along the gradient the
// digits sit, however many there are, in a light and a dark palette.
void TestMenuBar::badgeDigitsRead()
{
    QFETCH(bool, dark);
    QFETCH(qlonglong, count);
    QFETCH(int, minimumSide);
    // The palette is application-wide, so the guard puts it back even when a failing check returns
    // early.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(TextContrast::palette(dark));
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    CountBadge badge;
    QFont font = badge.font();
    font.setStyleStrategy(QFont::NoAntialias);
    badge.setFont(font);
    badge.setMinimumSide(minimumSide);
    badge.setCount(count);
    badge.resize(badge.sizeHint());
    // Rendered onto the window colour, so any part of the badge that lets the background through
    // shows the same colour in both images.
    const auto picture = [&badge] {
        QImage image(badge.size(), QImage::Format_RGB32);
        image.fill(badge.palette().color(QPalette::Window));
        badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage drawn = picture();
    QPalette noDigits = badge.palette();
    // The second render differs only in the digit colour, here fully transparent, so the fill is
    // drawn with no digits on it.
    noDigits.setColor(QPalette::BrightText, Qt::transparent);
    badge.setPalette(noDigits);
    const QImage under = picture();
    int ink = 0;
    // 21:1, black on white, is the highest ratio there is, so the first digit pixel measured
    // always lowers it.
    double weakest = 21;
    QPoint weakestAt;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // A pixel that differs between the two renders is digit ink; its colour in the second
            // render is the fill under it.
            if (drawn.pixel(x, y) == under.pixel(x, y)) {
                continue;
            }
            ++ink;
            const double ratio = Contrast::ratio(drawn.pixelColor(x, y), under.pixelColor(x, y));
            if (ratio < weakest) {
                weakest = ratio;
                weakestAt = QPoint(x, y);
            }
        }
    }
    QVERIFY2(ink > 0, "the number is drawn");
    // Reports the weakest pixel's place, both colours and the ratio to two decimals.
    QVERIFY2(weakest >= Contrast::textMinimum,
             qPrintable(QStringLiteral("digit at %1,%2: %3 on %4, %5:1")
                            .arg(weakestAt.x())
                            .arg(weakestAt.y())
                            .arg(drawn.pixelColor(weakestAt).name(), under.pixelColor(weakestAt).name())
                            .arg(weakest, 0, 'f', 2)));
}

// One row for each palette.
void TestMenuBar::textReadsInEveryPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Every text of the window, the field's placeholder, the "words saved" line,
// the RECENT title, the recent words and the rows' shortcuts included,
// reaches 4.5:1 against what is drawn under it.
void TestMenuBar::textReadsInEveryPalette()
{
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    // Set before makeView, so the view is built under the test palette.
    QApplication::setPalette(TextContrast::palette(dark));
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    makeView({"lantern", "ember"});
    // Left empty, so the placeholder is among the texts checked.
    QVERIFY(m_view->findChild<QLineEdit*>()->text().isEmpty()); // the placeholder shows
    // Each fault is one line of text, so all failing texts are reported at once.
    const QStringList faults = TextContrast::faults(m_host.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// The focus must end in the lookup field even when another focusable widget comes before the view
// in the same window.
void TestMenuBar::fieldTakesFocusAfterAppearing()
{
    // Only the dictionary is started; the view is built by hand so that another field can sit
    // ahead of it.
    startDictionary({});
    // A field ahead of the view in the window would take the first focus; the
    // view's delayed request moves it to the search field.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(other);
    // Empty actions, since only focus is checked here.
    auto* view = new MenuBarView({}, *m_journal, *m_dictionary, &window);
    layout->addWidget(view);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* field = view->findChild<QLineEdit*>("lookupField");
    // QTRY_ because the request is delayed; checked at once, the other field would still hold the
    // focus.
    QTRY_VERIFY(field->hasFocus());
}

// Each row gives whether there is a tray, the icon's rectangle, the pointer, the screen's
// available area and the expected top-left of a 260 x 300 window. With a tray the window is
// centred on the icon, or on the pointer when there is no icon geometry, 4 px below it or above
// it, and kept on the screen; without one it sits in the top-right corner, inset by 4.
void TestMenuBar::anchor_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<QRect>("icon");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");

    const QRect topPanelScreen(0, 28, 1920, 1052); // a 28 px panel at the top
    const QRect bottomPanelScreen(0, 0, 1920, 1040); // a 40 px panel at the bottom
    // A window of 260 x 300; QRect's centre of a 24 px icon at 1500 is 1511.
    QTest::newRow("under an icon on a top panel") << true << QRect(1500, 2, 24, 24) << QPoint() << topPanelScreen
                                                  << QPoint(1511 - 130, 26 + 4);
    // Centred on 1901 the window would end at 2031, so x is held at 1920 - 260 = 1660.
    QTest::newRow("kept on screen at the right edge") << true << QRect(1890, 2, 24, 24) << QPoint() << topPanelScreen
                                                      << QPoint(1920 - 260, 30);
    // The centre, 15, minus 130 is negative, so x is held at the screen's left edge, 0.
    QTest::newRow("kept on screen at the left edge") << true << QRect(4, 2, 24, 24) << QPoint() << topPanelScreen
                                                     << QPoint(0, 30);
    // On a bottom panel the window goes above the icon, 1048 - 4 - 300 = 744, then up to 740 so
    // its bottom meets the screen's at 1040.
    QTest::newRow("over an icon on a bottom panel") << true << QRect(1700, 1048, 24, 24) << QPoint()
                                                    << bottomPanelScreen << QPoint(1711 - 130, 1040 - 300);
    // With an empty icon rectangle the pointer is taken as one pixel: 400 + 1 + 4 = 405.
    QTest::newRow("no icon geometry: under the pointer") << true << QRect() << QPoint(800, 400) << topPanelScreen
                                                         << QPoint(800 - 130, 400 + 1 + 4);
    // Below the pointer gives 10 + 1 + 4 = 15, which lies on the panel, so y is held at the
    // screen's top, 28.
    QTest::newRow("pointer on the panel: kept below it") << true << QRect() << QPoint(800, 10) << topPanelScreen
                                                         << QPoint(800 - 130, 28);
    // An icon of zero size is ignored too; 905 + 300 would pass the screen's bottom at 1080, so
    // the window goes above the pointer: 900 - 4 - 300 = 596.
    QTest::newRow("pointer low on the screen: above it") << true << QRect(0, 0, 0, 0) << QPoint(800, 900)
                                                         << topPanelScreen << QPoint(800 - 130, 900 - 4 - 300);
    // Without a tray both the icon and the pointer are ignored: x = 1920 - 260 - 4 = 1656 and y =
    // 28 + 4 = 32.
    QTest::newRow("no tray: top-right corner") << false << QRect(1500, 2, 24, 24) << QPoint(800, 10)
                                               << topPanelScreen << QPoint(1920 - 260 - 4, 28 + 4);
    // Coordinates are global: on a screen that starts at x = 1920, the icon's centre 3010 gives
    // 2880, and y = 21 + 1 + 4 = 26.
    QTest::newRow("second screen to the right") << true << QRect(3000, 0, 22, 22) << QPoint()
                                                 << QRect(1920, 24, 1280, 1000) << QPoint(3010 - 130, 26);
}

void TestMenuBar::anchor()
{
    QFETCH(bool, tray);
    QFETCH(QRect, icon);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    // Called with the inputs alone, so no window or real screen is involved.
    const QPoint at = MenuBarAnchor::windowPosition(tray, icon, pointer, screen, QSize(260, 300));
    QCOMPARE(at, expected);
    // Every expected position also keeps the whole window inside the given screen.
    QVERIFY(screen.contains(QRect(at, QSize(260, 300))));
}

// Without a tray, MenuBarExtra shows its popup when the coordinator's presented flag is set and
// hides it when the flag is cleared, in the top-right corner of the primary screen's available
// area. A dismiss from inside clears the flag; quit does not dismiss, so the flag alone closes the
// window.
void TestMenuBar::popupOpensThroughTheFlagWithoutATray()
{
    startDictionary({"serene"});
    const MenuBarActions actions = recordingActions();
    MenuBarPopoverCoordinator coordinator;
    // The factory builds the view from the actions it is handed, so the recorded calls come
    // through whatever set the extra passes in.
    MenuBarExtra extra(coordinator, actions, [this](const MenuBarActions& given) -> QWidget* {
        return new MenuBarView(given, *m_journal, *m_dictionary);
    });
    QVERIFY(!extra.isTrayAvailable()); // the offscreen platform has no tray

    coordinator.setMenuBarPresented(true);
    QWidget* popup = extra.popup();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->width(), MenuBarView::fixedWidth);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // right() + 1 is the x just past the screen's right edge, since QRect's right() is one short
    // of x + width.
    QCOMPARE(popup->pos(), QPoint(screen.right() + 1 - popup->width() - MenuBarAnchor::gap,
                                  screen.top() + MenuBarAnchor::gap));
    // The recent rows fill in after the popup shows, hence QTRY_; one row for the one word
    // started.
    QTRY_COMPARE(popup->findChildren<QWidget*>("recentRow").size(), 1);

    // Dismissing from inside closes the window and clears the flag.
    auto* field = popup->findChild<QLineEdit*>("lookupField");
    QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier);
    // No "dismiss" is recorded here, yet the popup closes and the flag clears, so the dismiss goes
    // through the extra and the coordinator instead.
    QCOMPARE(m_calls, QStringList{"journal"});
    QVERIFY(!popup->isVisible());
    QVERIFY(!coordinator.isMenuBarPresented());

    // The quit routine closes it through the flag alone.
    coordinator.setMenuBarPresented(true);
    QVERIFY(popup->isVisible());
    popup->findChild<QAbstractButton*>("quitRow")->click();
    QCOMPARE(m_calls, (QStringList{"journal", "quit"}));
    // The flag is still set, so the window stays up until it is cleared.
    QVERIFY(popup->isVisible()); // the row itself does not dismiss
    coordinator.setMenuBarPresented(false);
    QVERIFY(!popup->isVisible());
}

// The shown popup appears as a Window among the application's accessible children, passes
// AccessibilityWalk's checks, and every named control takes keyboard focus; Escape then hides it
// and clears the flag.
void TestMenuBar::popoverIsOnTheAccessibilityBus()
{
    startDictionary({"serene", "ephemeral"});
    const MenuBarActions actions = recordingActions();
    MenuBarPopoverCoordinator coordinator;
    MenuBarExtra extra(coordinator, actions, [this](const MenuBarActions& given) -> QWidget* {
        return new MenuBarView(given, *m_journal, *m_dictionary);
    });
    coordinator.setMenuBarPresented(true);
    QWidget* popup = extra.popup();
    QVERIFY(popup && popup->isVisible());
    // Active, so that the field can take focus for the Escape check at the end.
    QVERIFY(QTest::qWaitForWindowActive(popup));
    // Both recent words must have their rows before the walk, or their names would be missing.
    QTRY_COMPARE(popup->findChildren<QWidget*>("recentRow").size(), 2);

    // The application lists the window among its own, a frame a reader walks into.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* window = nullptr;
    // Scans every child; should the popup appear twice, the last match is kept.
    for (int i = 0; i < application->childCount(); ++i) {
        if (application->child(i)->object() == popup) {
            window = application->child(i);
        }
    }
    QVERIFY2(window, "the menu-bar window is not among the application's windows");
    QCOMPARE(window->role(), QAccessible::Window);
    const QStringList faults = AccessibilityWalk::faults(popup);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    for (const QString name : {"Look up a word", "serene", "Remove serene from recent", "ephemeral",
                                "Open Journal", "Preferences", "Quit Quillomarch"}) {
        QAccessibleInterface* control = AccessibilityWalk::control(popup, name);
        // A missing name fails with the list of names that were found.
        QVERIFY2(control, qPrintable(name + " in " + AccessibilityWalk::controlNames(popup).join(" | ")));
        QVERIFY2(control->state().focusable, qPrintable(name + " takes no keyboard focus"));
    }

    // Escape closes it, and the shared flag follows.
    auto* field = popup->findChild<QLineEdit*>("lookupField");
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QVERIFY(!coordinator.isMenuBarPresented());
}

// Each row names the stop to press Return on and the calls that should follow.
void TestMenuBar::rowsAreKeyboardStopsInReadingOrder_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("a recent word") << "recentLookupButton" << QStringList{"dismiss", "lookup:serene"};
    QTest::newRow("Open Journal") << "openJournalRow" << QStringList{"dismiss", "journal"};
    QTest::newRow("Preferences") << "preferencesRow" << QStringList{"dismiss", "preferences"};
    QTest::newRow("Quit") << "quitRow" << QStringList{"quit"};
}

void TestMenuBar::rowsAreKeyboardStopsInReadingOrder()
{
    QFETCH(QString, stop);
    QFETCH(QStringList, calls);
    // Two recent words give two rows, each with its own remove button, between the field and the
    // fixed rows.
    makeView({"serene", "ephemeral"});
    auto* field = m_view->findChild<QLineEdit*>("lookupField");
    QTRY_VERIFY(field->hasFocus());

    // Round the window and back to the field.
    const QList<QWidget*> stops = FocusWalk::walk(20);
    // Stops are named in the order the walk reached them; the walk ends back at the field, so
    // "Look up a word" comes last.
    QStringList names;
    for (QWidget* widget : stops) {
        names << widget->accessibleName();
    }
    // The count over the field, read where it shows, comes round before it.
    QCOMPARE(names, (QStringList{"serene", "Remove serene from recent", "ephemeral",
                                 "Remove ephemeral from recent", "Open Journal", "Preferences",
                                 "Quit Quillomarch", "0 words saved", "Look up a word"}));
    for (QWidget* widget : stops) {
        // Each stop must show it has the keyboard when it gets focus by Tab.
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY2(FocusWalk::showsFocus(widget), qPrintable(FocusWalk::describe(widget) + " shows no focus"));
    }

    // The arrow keys go the same way.
    field->setFocus();
    // Down from the field goes to the first stop, and Up from it goes back to the field, in the
    // same order as Tab.
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), stops.first());
    QTest::keyClick(stops.first(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), stops.at(1));
    QTest::keyClick(stops.at(1), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), stops.first());
    QTest::keyClick(stops.first(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    // Moving the focus runs nothing.
    QVERIFY(m_calls.isEmpty());

    // Return acts on the row that has the focus, as a click does.
    QWidget* row = m_view->findChildren<QWidget*>(stop).first();
    // A Tab focus reason, as the keyboard would give.
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    QCOMPARE(m_calls, calls);

    // Escape, from a row or the field, closes the window.
    m_calls.clear();
    // Sent to the field after a row has acted; Escape records only a dismiss.
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(m_calls, QStringList{"dismiss"});
}

// Saves an image of the window with three recent words, two journal entries and the Open Journal
// row fully hovered, into the artifacts folder.
void TestMenuBar::screenshot()
{
    makeView({"serene", "ephemeral", "ice cream"});
    JournalWait::add(*m_journal, WordEntry::make("lucid", "clear", "adjective", "", "", QString("NOAD")));
    JournalWait::add(*m_journal, WordEntry::make("serene", "calm", "adjective", "", "", QString("NOAD")));
    auto* row = m_view->findChild<HoverButton*>("openJournalRow");
    // One position given for the local, window and screen points of a synthetic enter event.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    // The hover animates, so this waits until it is complete before grabbing.
    QTRY_COMPARE(row->hoverProgress(), 1.0);
    // The picture is taken at the window's width of 260.
    QCOMPARE(m_view->width(), 260);
    const QImage image = m_view->grab().toImage();
    QVERIFY(image.save(TestEnvironment::artifactsDir() + "/menubar-window.png"));
}

QUILLOMARCH_GUITEST_MAIN(TestMenuBar)
#include "TestMenuBar.moc"
