/*
 * Qt Test cases for the recent lookups of the menu-bar window, on the same fixture as the main
 * menu-bar tests: makeView fills the list, shownRecentWords reads the words back in display order,
 * and m_calls records any action the view takes. Removing a word stores its lowercased form in
 * Settings, and the refresh from the dictionary cache files on each showing keeps it out. Hiding
 * and showing m_host is how these tests set off that refresh.
 */
#include "MenuBarFixture.h"
#include "TestEnvironment.h"

#include "services/dictionary/DictionaryCacheFiles.h"
#include "utilities/Settings.h"
#include "views/menubar/HoverButton.h"
#include "views/menubar/MenuBarView.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/ReturnKeyActivation.h"
#include "views/widgets/Symbols.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

// The menu-bar window's recent lookups: removing one, the section that goes
// with the last, the refresh from the cache files on appearing, and a row's
// hover.
class TestMenuBarRecentLookups : public QObject, private MenuBarFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void removeAsksTheServiceAndKeepsTheWindowOpen();
    void recentSectionFollowsTheList();
    void appearingRefreshesFromTheCache();
    void hoverTintsTheRowButNotItsOwnColouredParts();
};

// Same installs as the main menu-bar tests, once before any view is built.
void TestMenuBarRecentLookups::initTestCase()
{
    ReturnKeyActivation::install();
    AccessibleRoles::install();
}

void TestMenuBarRecentLookups::init()
{
    initFixture();
}

void TestMenuBarRecentLookups::cleanup()
{
    cleanupFixture();
}

void TestMenuBarRecentLookups::removeAsksTheServiceAndKeepsTheWindowOpen()
{
    makeView({"alpha", "beta", "Gamma", "delta", "epsilon"});
    const auto removes = m_view->findChildren<QToolButton*>("removeRecentButton");
    QCOMPARE(removes.size(), 5);
    // The tool-tip is the general one, not one naming the word.
    QCOMPARE(removes[2]->toolTip(), QString("Remove from recent"));
    removes[2]->click();
    QVERIFY(m_calls.isEmpty()); // no dismiss: the window stays open
    // The list loses only the third word, without closing the window.
    QTRY_COMPARE(shownRecentWords(), (QStringList{"alpha", "beta", "delta", "epsilon"}));
    // Stored lowercased: "Gamma" is kept as "gamma".
    QCOMPARE(Settings::shared().value(SettingsKeys::recentLookupsRemoved), QStringList{"gamma"});

    // Hidden for good: the next appearance's refresh from the cache files keeps it out.
    m_host->hide();
    m_host->show();
    // A fixed wait, so a refresh that brought the word back after show returned would still be
    // caught.
    QTest::qWait(50);
    QCOMPARE(shownRecentWords(), (QStringList{"alpha", "beta", "delta", "epsilon"}));
}

void TestMenuBarRecentLookups::recentSectionFollowsTheList()
{
    makeView({"one"});
    auto* section = m_view->findChild<QWidget*>("recentSection");
    QVERIFY(section->isVisibleTo(m_view));
    // Height with the section, to compare once it has gone.
    const int heightWith = m_view->sizeHint().height();

    // Removing the last row takes the whole section, divider included.
    m_view->findChild<QToolButton*>("removeRecentButton")->click();
    QTRY_VERIFY(!section->isVisibleTo(m_view));
    // A smaller size hint shows the section's space is given back, not only hidden.
    QVERIFY(m_view->sizeHint().height() < heightWith);
}

void TestMenuBarRecentLookups::appearingRefreshesFromTheCache()
{
    makeView({"older"});
    m_host->hide();
    DictionaryResult result;
    result.word = "newer";
    // Saved straight into the cache files while the window is hidden.
    DictionaryCacheFiles(m_dictionary->persistentCacheDir()).save("newer", result, true);
    QTest::qWait(20);
    // Still only the older word: the cache is read when the window appears, not while it is
    // hidden.
    QCOMPARE(shownRecentWords(), QStringList{"older"});
    m_host->show();
    // On showing, the new word comes first, ahead of the older one.
    QTRY_COMPARE(shownRecentWords(), (QStringList{"newer", "older"}));
}

void TestMenuBarRecentLookups::hoverTintsTheRowButNotItsOwnColouredParts()
{
    makeView({"serene"});
    auto* row = m_view->findChild<HoverButton*>("recentLookupButton");
    auto* word = row->findChild<QLabel*>("recentWord");
    // The clock has no object name here, so it is found by the symbol it shows.
    QLabel* clock = nullptr;
    for (auto* label : row->findChildren<QLabel*>()) {
        if (label->property(Symbols::propertyName).toString() == "clock.arrow.circlepath") {
            clock = label;
        }
    }
    QVERIFY(clock);
    // Kept to prove hovering does not repaint the clock's own colours.
    const QImage clockBefore = clock->pixmap().toImage();
    const auto drawnColour = [](QLabel* label) { return label->palette().color(label->foregroundRole()); };
    QVERIFY(drawnColour(word) != QColor(Qt::white));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    QVERIFY(row->isHovered());
    QTRY_COMPARE(row->hoverProgress(), 1.0);
    QCOMPARE(drawnColour(word), QColor(Qt::white));
    QCOMPARE(clock->pixmap().toImage(), clockBefore);
    // The hover band spans the row's height and stops 4 px short of each side.
    QCOMPARE(row->bandRect(), QRectF(row->rect()).adjusted(4, 0, -4, 0));

    // The remove button is beside the row, not in it: hovering it leaves the row alone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    QTRY_COMPARE(row->hoverProgress(), 0.0);
    auto* remove = m_view->findChild<QToolButton*>("removeRecentButton");
    // The same enter event, sent to the remove button instead of the row.
    QApplication::sendEvent(remove, &enter);
    QVERIFY(!row->isHovered());
}

QUILLOMARCH_GUITEST_MAIN(TestMenuBarRecentLookups)
#include "TestMenuBarRecentLookups.moc"
