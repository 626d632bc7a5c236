#include "FakeInputRig.h"
#include "FocusWalk.h"
#include "NoticesTold.h"
#include "TestEnvironment.h"

#include "services/input/SelectionPermission.h"
#include "utilities/Settings.h"
#include "services/input/TriggerManager.h"
#include "utilities/TriggerMethod.h"
#include "views/welcome/WelcomeAccessibilityStep.h"
#include "views/welcome/WelcomeButton.h"
#include "views/welcome/WelcomeFlowView.h"
#include "views/welcome/WelcomeProgressDots.h"
#include "views/welcome/WelcomeStepHeading.h"
#include "views/welcome/WelcomeTriggerCard.h"
#include "views/welcome/WelcomeWatchStep.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/AppIcon.h"
#include "views/widgets/ReturnKeyActivation.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
// The session's permission as a test sets it; what the flow asks of it is
// noted in the test's list of calls.
class FakePermission : public SelectionPermission
{
public:
    explicit FakePermission(QStringList& calls) : m_calls(calls) {}

    bool hasAccessibilityPermission() const override { return granted; }
    QString permissionProblem() const override { return problem; }
    void checkAccessibilityPermission(bool showPrompt) override
    {
        m_calls << QString("check(%1)").arg(showPrompt);
    }
    void requestPermission() override { m_calls << "request"; }
    void startMonitoring() override { m_calls << "startMonitoring"; }

    bool granted = false;
    QString problem;

private:
    QStringList& m_calls;
};
} // namespace

// The welcome flow on the offscreen platform, with the real settings file of
// a private temporary home. The permission is a flag the tests set; the
// gesture goes through the real gesture manager.
class TestWelcomeFlow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void footer_data();
    void footer();
    void returnAdvancesOnlyBeforeTheLastStep();
    void advanceRechecksThePermissionOnlyOnStepOne();
    void backAndForthKeepsTheGesture();
    void gestureCardStoresTheChoiceAtOnce();
    void keyboardStopsShowFocusAndReturnActs();
    void newStepHeardOnceAtItsTitle_data();
    void newStepHeardOnceAtItsTitle();
    void finishing_data();
    void finishing();
    void closingWithoutFinishingLeavesTheFlagUnset();
    void permissionShownLive();
    void stepOneSaysWhatIsMissing_data();
    void stepOneSaysWhatIsMissing();
    void cardFitsItsStep_data();
    void cardFitsItsStep();

    void headerShowsTheApplicationIcon();
    void headings_data();
    void headings();
    void progressDotsOnStepTwo();
    void watchPictureHeight_data();
    void watchPictureHeight();
    void buttonStyles_data();
    void buttonStyles();

    void screenshots();

private:
    void makeFlow(bool permission);
    void goToStep(int step);
    QStringList visibleFooterButtons() const;
    // The heading row of the step shown.
    WelcomeStepHeading* shownHeading() const;

    // The gesture manager the flow drives (the rig's reader is not asked:
    // the permission is the fake's).
    FakeInputRig m_input;
    QStringList m_calls;
    FakePermission m_permission{m_calls};
    std::unique_ptr<WelcomeFlowView> m_flow;
};

void TestWelcomeFlow::init()
{
    AccessibleRoles::install();
    Settings::shared().remove(SettingsKeys::hasCompletedWelcome);
    m_input.manager.setTriggerMethod(TriggerMethod::autoSelect);
    m_calls.clear();
    m_permission.problem.clear();
}

void TestWelcomeFlow::cleanup()
{
    m_flow.reset();
}

void TestWelcomeFlow::makeFlow(bool permission)
{
    m_permission.granted = permission;
    WelcomeActions actions{
        [this] {
            m_calls << QString("complete(flag=%1)").arg(Settings::shared().value(SettingsKeys::hasCompletedWelcome));
        },
        [this] {
            m_calls << QString("openJournal(flag=%1)")
                           .arg(Settings::shared().value(SettingsKeys::hasCompletedWelcome));
        },
        [this] { m_calls << "openSettings"; },
    };
    m_flow = std::make_unique<WelcomeFlowView>(actions, m_permission, m_input.manager);
    m_flow->show();
    m_flow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_flow.get()));
}

void TestWelcomeFlow::goToStep(int step)
{
    while (m_flow->currentStep() < step) {
        m_flow->advance();
    }
    m_calls.clear();
}

QStringList TestWelcomeFlow::visibleFooterButtons() const
{
    QStringList names;
    QList<WelcomeButton*> buttons = m_flow->findChildren<WelcomeButton*>();
    std::sort(buttons.begin(), buttons.end(), [this](WelcomeButton* a, WelcomeButton* b) {
        return a->mapTo(m_flow.get(), QPoint()).x() < b->mapTo(m_flow.get(), QPoint()).x();
    });
    for (WelcomeButton* button : buttons) {
        if (button->isVisibleTo(m_flow.get())) {
            names << button->text();
        }
    }
    return names;
}

WelcomeStepHeading* TestWelcomeFlow::shownHeading() const
{
    for (WelcomeStepHeading* heading : m_flow->findChildren<WelcomeStepHeading*>()) {
        if (heading->isVisibleTo(m_flow.get())) {
            return heading;
        }
    }
    return nullptr;
}

void TestWelcomeFlow::footer_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("permission");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("1 granted") << 1 << true << QStringList{"Continue"};
    QTest::newRow("1 not granted") << 1 << false << QStringList{"Skip for now", "Continue"};
    QTest::newRow("2") << 2 << false << QStringList{"Back", "Continue"};
    QTest::newRow("2 granted") << 2 << true << QStringList{"Back", "Continue"};
    QTest::newRow("3") << 3 << false << QStringList{"Back", "Open Journal", "Done"};
}

void TestWelcomeFlow::footer()
{
    QFETCH(int, step);
    QFETCH(bool, permission);
    QFETCH(QStringList, buttons);
    makeFlow(permission);
    goToStep(step);
    QCOMPARE(visibleFooterButtons(), buttons);
    QCOMPARE(m_flow->findChild<QLabel*>("stepPill")->text(), QString("Step %1 of 3").arg(step));
    // "Back" sits at the left edge, everything else at the right.
    auto* back = m_flow->findChild<WelcomeButton*>("backButton");
    if (back->isVisibleTo(m_flow.get())) {
        QCOMPARE(back->mapTo(m_flow.get(), QPoint()).x(), 20);
    }
}

void TestWelcomeFlow::returnAdvancesOnlyBeforeTheLastStep()
{
    makeFlow(true);
    QTest::keyClick(m_flow.get(), Qt::Key_Return);
    QCOMPARE(m_flow->currentStep(), 2);
    QTest::keyClick(m_flow.get(), Qt::Key_Enter);
    QCOMPARE(m_flow->currentStep(), 3);
    QTest::keyClick(m_flow.get(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // on the step's title: nothing is bound to Return
    QCOMPARE(m_flow->currentStep(), 3);
    QVERIFY(m_calls.isEmpty());
    QVERIFY(!Settings::shared().value(SettingsKeys::hasCompletedWelcome));
}

void TestWelcomeFlow::advanceRechecksThePermissionOnlyOnStepOne()
{
    makeFlow(false);
    m_flow->findChild<WelcomeButton*>("skipButton")->click();
    QCOMPARE(m_flow->currentStep(), 2);
    QCOMPARE(m_calls, QStringList{"check(0)"}); // without the prompt, and the step moves on anyway
    m_flow->advance();
    m_flow->advance(); // on the last step: nothing
    QCOMPARE(m_flow->currentStep(), 3);
    QCOMPARE(m_calls, QStringList{"check(0)"});

    makeFlow(true);
    m_calls.clear();
    m_flow->advance();
    QVERIFY(m_calls.isEmpty());
}

void TestWelcomeFlow::backAndForthKeepsTheGesture()
{
    makeFlow(true);
    goToStep(2);
    m_flow->findChild<WelcomeTriggerCard*>("triggerCard_doubleOption")->click();
    goToStep(3);
    m_flow->goBack();
    m_flow->goBack();
    m_flow->goBack(); // never below step 1
    QCOMPARE(m_flow->currentStep(), 1);
    QVERIFY(!m_flow->findChild<WelcomeButton*>("backButton")->isVisibleTo(m_flow.get()));
    goToStep(2);
    QVERIFY(m_flow->findChild<WelcomeTriggerCard*>("triggerCard_doubleOption")->isSelected());
    QCOMPARE(Settings::shared().value(SettingsKeys::triggerMethod), QString("doubleOption"));
}

void TestWelcomeFlow::gestureCardStoresTheChoiceAtOnce()
{
    makeFlow(true);
    goToStep(2);
    const auto cards = m_flow->findChildren<WelcomeTriggerCard*>();
    QStringList order;
    for (auto* card : cards) {
        order << card->rawValue();
    }
    QCOMPARE(order, (QStringList{"autoSelect", "shiftClick", "optionClick", "doubleOption"}));
    QCOMPARE(cards[2]->accessibleName(), QString("Alt + Click"));
    // The default is selected, and only it.
    QCOMPARE(cards[0]->isSelected(), true);
    QCOMPARE(cards[1]->isSelected() || cards[2]->isSelected() || cards[3]->isSelected(), false);

    QTest::mouseClick(cards[2], Qt::LeftButton);
    QCOMPARE(m_input.manager.triggerMethod(), TriggerMethod::optionClick);
    QCOMPARE(Settings::shared().value(SettingsKeys::triggerMethod), QString("optionClick"));
    QVERIFY(cards[2]->isSelected());
    QVERIFY(!cards[0]->isSelected());
    QVERIFY(!Settings::shared().value(SettingsKeys::hasCompletedWelcome)); // the flow is not finished

    // A screen reader's action on a card (a radio button of one group) chooses it as a click does.
    for (QAbstractButton* card : {static_cast<QAbstractButton*>(cards[2]), static_cast<QAbstractButton*>(cards[3])}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(card);
        QCOMPARE(accessible->role(), QAccessible::RadioButton);
        QCOMPARE(accessible->parent()->role(), QAccessible::Grouping);
        const QStringList actions = accessible->actionInterface()->actionNames();
        QVERIFY(!actions.isEmpty());
        accessible->actionInterface()->doAction(actions.first());
    }
    QCOMPARE(m_input.manager.triggerMethod(), TriggerMethod::doubleOption);
    QCOMPARE(Settings::shared().value(SettingsKeys::triggerMethod), QString("doubleOption"));
    int checked = 0;
    for (auto* card : cards) {
        checked += QAccessible::queryAccessibleInterface(card)->state().checked;
    }
    QCOMPARE(checked, 1);
    QVERIFY(QAccessible::queryAccessibleInterface(cards[3])->state().checked);

    // A change made elsewhere (the preferences) moves the mark too.
    connect(&m_input.manager, &TriggerManager::triggerMethodChanged, m_flow.get(),
            &WelcomeFlowView::triggerMethodChanged);
    m_input.manager.setTriggerMethod(TriggerMethod::shiftClick);
    QVERIFY(cards[1]->isSelected());
    QVERIFY(!cards[2]->isSelected());
}

// Each step's controls as the keyboard meets them: the focused "Continue"
// and every gesture card look focused, Return on a focused card chooses it
// (as Space does) rather than the window's Return for "Continue", and every
// control has a name for a screen reader.
void TestWelcomeFlow::keyboardStopsShowFocusAndReturnActs()
{
    ReturnKeyActivation returnKey;
    qApp->installEventFilter(&returnKey);
    makeFlow(false);
    for (int step = 1; step <= 3; ++step) {
        goToStep(step);
        QCoreApplication::processEvents();
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first);
        QList<QWidget*> stops = FocusWalk::walk(20);
        QVERIFY2(!stops.isEmpty(), qPrintable(QString("step %1").arg(step)));
        for (QWidget* stop : stops) {
            stop->setFocus(Qt::TabFocusReason);
            QVERIFY2(stop->isVisible(), qPrintable(FocusWalk::describe(stop) + " is a stop out of sight"));
            QVERIFY2(FocusWalk::showsFocus(stop), qPrintable(FocusWalk::describe(stop) + " shows no focus"));
        }
        const QStringList unnamed = FocusWalk::controlsWithoutName(m_flow.get());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        if (step == 2) {
            const auto cards = m_flow->findChildren<WelcomeTriggerCard*>();
            cards[3]->setFocus(Qt::TabFocusReason);
            QTest::keyClick(cards[3], Qt::Key_Return);
            QTRY_COMPARE(m_input.manager.triggerMethod(), TriggerMethod::doubleOption);
            QCOMPARE(m_flow->currentStep(), 2); // the key chose the card, it did not continue
        }
    }
}

void TestWelcomeFlow::newStepHeardOnceAtItsTitle_data()
{
    QTest::addColumn<bool>("permission");
    QTest::addColumn<int>("from");
    // The control that has the keyboard: an object name, or "title" for the
    // step's title, where the flow left it.
    QTest::addColumn<QString>("focus");
    // A key for the focused control, or a reader's action on another control.
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("title");

    QTest::newRow("Space on Continue, 1 to 2") << true << 1 << "continueButton" << "Space" << "Lookup shortcut";
    QTest::newRow("Space on Skip for now, 1 to 2") << false << 1 << "skipButton" << "Space" << "Lookup shortcut";
    QTest::newRow("Return on the title, 2 to 3") << true << 2 << "title" << "Return" << "Watch";
    QTest::newRow("Space on Continue, 2 to 3") << true << 2 << "continueButton" << "Space" << "Watch";
    QTest::newRow("Continue's action from a card, 2 to 3")
        << true << 2 << "triggerCard_shiftClick" << "action:continueButton" << "Watch";
    QTest::newRow("Space on Back, 3 to 2") << true << 3 << "backButton" << "Space" << "Lookup shortcut";
    QTest::newRow("Space on Back, 2 to 1") << false << 2 << "backButton" << "Space" << "Accessibility";
}

// A screen reader speaks what takes the focus. The focus moves once as a
// step comes, onto the new step's title, a heading named by it and on the
// window; never through the controls of the step going or the footer's
// buttons on the way, and wherever the keyboard was.
void TestWelcomeFlow::newStepHeardOnceAtItsTitle()
{
    QFETCH(bool, permission);
    QFETCH(int, from);
    QFETCH(QString, focus);
    QFETCH(QString, act);
    QFETCH(QString, title);
    makeFlow(permission);
    goToStep(from);
    if (focus != "title") {
        auto* control = m_flow->findChild<QWidget*>(focus);
        QVERIFY(control && control->isVisible());
        control->setFocus(Qt::TabFocusReason);
    }
    QWidget* acting = QApplication::focusWidget();
    QVERIFY(acting);
    QVERIFY(m_flow->isAncestorOf(acting));

    // Each move of the focus is what the accessibility layer tells a reader
    // (the bus itself is read in the accessibility bus test).
    QList<QPointer<QWidget>> moves;
    QStringList told;
    QObject listening; // the connection ends with the case
    connect(qApp, &QApplication::focusChanged, &listening, [&moves, &told](QWidget*, QWidget* now) {
        if (!now) {
            return;
        }
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(now);
        moves << now;
        told << QString("%1 \"%2\" (%3)")
                    .arg(node ? int(node->role()) : -1)
                    .arg(node ? node->text(QAccessible::Name) : QString(), now->objectName());
    });
    if (act.startsWith("action:")) {
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(m_flow->findChild<QWidget*>(act.mid(int(qstrlen("action:")))));
        QVERIFY(button && button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        QTest::keyClick(acting, act == "Space" ? Qt::Key_Space : Qt::Key_Return);
    }
    // A button's action clicks it a moment later, as a pressed button shows.
    QTRY_COMPARE(shownHeading()->title(), title);
    QCoreApplication::processEvents();
    auto* shownTitle = shownHeading()->findChild<QLabel*>("stepTitle");
    QVERIFY2(moves.size() == 1 && moves.first() == shownTitle, qPrintable("told: " + told.join(" > ")));
    QVERIFY(shownTitle->isVisible());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(shownTitle);
    QCOMPARE(node->role(), QAccessible::Heading);
    QCOMPARE(node->text(QAccessible::Name), title);
    QVERIFY(node->state().focused);
    // The keyboard shows where it is.
    QVERIFY(FocusWalk::showsFocus(shownTitle));
}

void TestWelcomeFlow::finishing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("permission");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("Done") << "doneButton" << true << QStringList{"startMonitoring", "complete(flag=1)"};
    QTest::newRow("Done without permission") << "doneButton" << false
                                             << QStringList{"startMonitoring", "complete(flag=1)"};
    QTest::newRow("Open Journal") << "openJournalButton" << true
                                  << QStringList{"startMonitoring", "openJournal(flag=1)"};
}

void TestWelcomeFlow::finishing()
{
    QFETCH(QString, button);
    QFETCH(bool, permission);
    QFETCH(QStringList, calls);
    makeFlow(permission);
    goToStep(3);
    m_flow->findChild<WelcomeButton*>(button)->click();
    QCOMPARE(m_calls, calls);
    QVERIFY(Settings::shared().value(SettingsKeys::hasCompletedWelcome));
}

void TestWelcomeFlow::closingWithoutFinishingLeavesTheFlagUnset()
{
    makeFlow(true);
    goToStep(3);
    QVERIFY(m_flow->close());
    QVERIFY(m_calls.isEmpty());
    QVERIFY(!Settings::shared().contains(SettingsKeys::hasCompletedWelcome));

    // A new window starts over at step 1.
    makeFlow(true);
    QCOMPARE(m_flow->currentStep(), 1);
}

void TestWelcomeFlow::permissionShownLive()
{
    makeFlow(false);
    auto* step = m_flow->findChild<WelcomeAccessibilityStep*>();
    auto* open = m_flow->findChild<QPushButton*>("openSystemSettingsButton");
    auto* request = m_flow->findChild<QPushButton*>("requestPermissionButton");
    QVERIFY(!step->showsConfirmation());
    QVERIFY(open->isVisible() && request->isVisible());
    QVERIFY(open->mapTo(m_flow.get(), QPoint()).y() < request->mapTo(m_flow.get(), QPoint()).y());
    open->click();
    request->click();
    QCOMPARE(m_calls, (QStringList{"openSettings", "request"}));

    m_permission.granted = true;
    m_flow->accessibilityPermissionChanged();
    QVERIFY(step->showsConfirmation());
    QVERIFY(!open->isVisible());
    QVERIFY(m_flow->findChild<QWidget*>("accessibilityEnabledRow")->isVisible());
    QCOMPARE(visibleFooterButtons(), QStringList{"Continue"});
    // Granted, the words that say so are the step's keyboard stop after its
    // title, where they are read, before Continue.
    m_flow->findChild<QLabel*>("stepTitle")->setFocus(Qt::TabFocusReason);
    QStringList heard;
    for (QWidget* stop : FocusWalk::walk(3)) {
        heard << QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
    }
    QCOMPARE(heard.mid(0, 2), (QStringList{"Accessibility is enabled.", "Continue"}));
}

void TestWelcomeFlow::stepOneSaysWhatIsMissing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("notice");
    const QString record = "The X server does not offer the RECORD extension, which Quillomarch needs to see lookup "
                           "gestures in other applications.";
    QTest::newRow("check again, RECORD missing") << "openSystemSettingsButton" << record << record;
    QTest::newRow("request, RECORD missing") << "requestPermissionButton" << record << record;
    QTest::newRow("no reason given") << "requestPermissionButton" << QString()
                                     << "Still missing: an X11 session (or XWayland) whose X server offers the RECORD "
                                        "and XTEST extensions.";
}

void TestWelcomeFlow::stepOneSaysWhatIsMissing()
{
    // On a display without the extensions neither button can change
    // anything; the step says why instead of doing nothing visible.
    QFETCH(QString, button);
    QFETCH(QString, problem);
    QFETCH(QString, notice);
    m_permission.problem = problem;
    makeFlow(false);
    auto* step = m_flow->findChild<WelcomeAccessibilityStep*>();
    QCOMPARE(m_flow->findChild<QLabel*>("accessibilityExplanation")->text(),
             QString("Definition popups and global shortcuts need an X11 session (or XWayland) whose X server "
                     "offers the RECORD and XTEST extensions."));
    QCOMPARE(m_flow->findChild<QPushButton*>("openSystemSettingsButton")->text(), QString("Check Again"));
    QCOMPARE(step->missingNotice(), QString());
    QVERIFY(!m_flow->findChild<QWidget*>("permissionMissingNotice")->isVisible());

    const NoticesTold told;
    m_flow->findChild<QPushButton*>(button)->click();
    QCOMPARE(step->missingNotice(), notice);
    // A screen reader hears the check's answer: the line alone would reach it without its words.
    QTRY_COMPARE(told.words, QStringList{notice});
    QWidget* shown = m_flow->findChild<QWidget*>("permissionMissingNotice");
    QTRY_VERIFY(shown->isVisible());
    // Whole, inside the card.
    QWidget* card = m_flow->findChild<QWidget*>("contentCard");
    QTRY_VERIFY(shown->mapTo(card, QPoint(0, shown->height())).y() <= card->height() - 20);
    auto* text = m_flow->findChild<QLabel*>("permissionMissingText");
    QTRY_VERIFY2(text->height() >= text->heightForWidth(text->width()),
                 qPrintable(QString("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));

    m_permission.granted = true;
    m_flow->accessibilityPermissionChanged();
    QVERIFY(step->showsConfirmation());
    QCOMPARE(step->missingNotice(), QString());
}

void TestWelcomeFlow::cardFitsItsStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("permission");
    QTest::newRow("step 1 without the permission") << 1 << false;
    QTest::newRow("step 1 with it") << 1 << true;
    QTest::newRow("step 2") << 2 << false;
    QTest::newRow("step 3") << 3 << false;
}

void TestWelcomeFlow::cardFitsItsStep()
{
    // Step 1's card ends 20 px under its last line, with no empty band;
    // the other steps fill the card down to the footer.
    QFETCH(int, step);
    QFETCH(bool, permission);
    makeFlow(permission);
    goToStep(step);
    QWidget* card = m_flow->findChild<QWidget*>("contentCard");
    if (step == 1) {
        QWidget* last = permission ? m_flow->findChild<QWidget*>("accessibilityEnabledRow")
                                   : static_cast<QWidget*>(m_flow->findChild<QPushButton*>("requestPermissionButton"));
        QTRY_COMPARE(card->height() - last->mapTo(card, QPoint(0, last->height())).y(), 20);
    } else {
        // Down to the card frame's 12 px above the divider over the footer.
        auto cardBottom = [&] { return card->mapTo(m_flow.get(), QPoint(0, card->height())).y(); };
        auto footerTop = [&] {
            return m_flow->findChild<WelcomeButton*>("continueButton")->mapTo(m_flow.get(), QPoint()).y() - 16;
        };
        QTRY_COMPARE(cardBottom(), footerTop() - 1 - 12);
    }
}

void TestWelcomeFlow::headerShowsTheApplicationIcon()
{
    // The app sets its icon application-wide at start; the header draws that one.
    QVERIFY(!AppIcon::icon().isNull());
    QApplication::setWindowIcon(AppIcon::icon());
    makeFlow(true);
    auto* icon = m_flow->findChild<QLabel*>("appIcon");
    QVERIFY(icon);
    QCOMPARE(icon->size(), QSize(28, 28));
    const QImage drawn = icon->pixmap().toImage();
    QVERIFY(!drawn.isNull());
    // The brand square fills the middle.
    QCOMPARE(qAlpha(drawn.pixel(drawn.width() / 2, drawn.height() / 4)), 255);
    QApplication::setWindowIcon(QIcon());
}

void TestWelcomeFlow::headings_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("subtitle");

    QTest::newRow("1") << 1 << "Accessibility" << "hand.point.up.left.and.text"
                       << "Allow popups and shortcuts to work while you use other apps.";
    QTest::newRow("2") << 2 << "Lookup shortcut" << "keyboard"
                       << "How you trigger a definition from text you’ve selected.";
    QTest::newRow("3") << 3 << "Watch" << "play.rectangle.fill"
                       << "Immersive vocabulary learning while watching YouTube.";
}

void TestWelcomeFlow::headings()
{
    QFETCH(int, step);
    QFETCH(QString, title);
    QFETCH(QString, symbol);
    QFETCH(QString, subtitle);
    makeFlow(true);
    goToStep(step);
    WelcomeStepHeading* heading = shownHeading();
    QVERIFY(heading);
    QCOMPARE(heading->title(), title);
    QCOMPARE(heading->heroSymbol(), symbol);
    QCOMPARE(heading->subtitle(), subtitle);
    // The title heads the step for a reader: a heading, named by the title,
    // and described by what a sighted user reads around it, the step's place
    // (the header's pill) and the subtitle.
    QAccessibleInterface* titleNode = QAccessible::queryAccessibleInterface(heading->findChild<QLabel*>("stepTitle"));
    QVERIFY(titleNode);
    QCOMPARE(titleNode->role(), QAccessible::Heading);
    QCOMPARE(titleNode->text(QAccessible::Name), title);
    QCOMPARE(m_flow->findChild<QLabel*>("stepPill")->text(), QStringLiteral("Step %1 of 3").arg(step));
    QCOMPARE(titleNode->text(QAccessible::Description),
             QStringLiteral("Step %1 of 3. ").arg(step) + subtitle);
    // The subtitle wraps instead of being cut.
    auto* label = heading->findChild<QLabel*>("stepSubtitle");
    QVERIFY(label->wordWrap());
    QVERIFY(label->width() <= heading->width());

    // Beyond the list: the last title, no subtitle, the video symbol.
    QCOMPARE(WelcomeStepHeading::stepTitle(7, 3), QString("Watch"));
    QCOMPARE(WelcomeStepHeading::stepSubtitle(7), QString());
    QCOMPARE(QString(WelcomeStepHeading::stepHeroSymbol(7).name), QString("play.rectangle.fill"));
}

void TestWelcomeFlow::progressDotsOnStepTwo()
{
    using State = WelcomeProgressDots::DotState;
    QCOMPARE(WelcomeProgressDots::dotState(1, 2), State::done);
    QCOMPARE(WelcomeProgressDots::dotState(2, 2), State::current);
    QCOMPARE(WelcomeProgressDots::dotState(3, 2), State::future);
    QVERIFY(WelcomeProgressDots::isConnectorReached(2, 2));
    QVERIFY(!WelcomeProgressDots::isConnectorReached(3, 2));

    // Drawn: the first dot filled with the accent, the third one's ring grey.
    makeFlow(true);
    goToStep(2);
    auto* dots = m_flow->findChild<WelcomeProgressDots*>();
    QCOMPARE(dots->currentStep(), 2);
    QTest::qWait(WelcomeProgressDots::animationMs + 60);
    const QImage image = dots->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const auto at = [&](qreal x, qreal y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
    const qreal midY = dots->height() / 2.0;
    const QColor accent = dots->palette().color(QPalette::Highlight);
    const QColor firstDot = at(14 + 6, midY - 6); // inside dot 1, beside the check
    QVERIFY2(qAbs(firstDot.hue() - accent.hue()) <= 3, "dot 1 is filled with the accent colour");
    const QColor background = at(0, 0);
    QCOMPARE(at(dots->width() - 14 - 6, midY - 6), background); // future dots are not filled
}

void TestWelcomeFlow::watchPictureHeight_data()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("maximum");
    QTest::newRow("300 offered: the floor") << 300 << 260;
    QTest::newRow("336 offered: exactly the floor") << 336 << 260;
    QTest::newRow("400 offered") << 400 << 324;
}

void TestWelcomeFlow::watchPictureHeight()
{
    QFETCH(int, offered);
    QFETCH(int, maximum);
    QCOMPARE(WelcomeWatchStep::pictureMaxHeight(offered), maximum);

    WelcomeWatchStep step;
    step.resize(440, offered);
    step.show();
    QVERIFY(QTest::qWaitForWindowExposed(&step));
    QVERIFY(step.pictureRect().height() <= maximum);
    QVERIFY(step.pictureRect().width() <= 440);
    QVERIFY(step.pictureRect().height() > 100);
}

void TestWelcomeFlow::buttonStyles_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<double>("opacity");
    QTest::newRow("primary at rest") << true << false << 1.0;
    QTest::newRow("primary pressed") << true << true << 0.85;
    QTest::newRow("secondary at rest") << false << false << 0.05;
    QTest::newRow("secondary pressed") << false << true << 0.08;
}

void TestWelcomeFlow::buttonStyles()
{
    QFETCH(bool, primary);
    QFETCH(bool, pressed);
    QFETCH(double, opacity);
    QWidget widget;
    const QColor accent(10, 100, 200);
    const WelcomeButtonAppearance body = primary ? WelcomePrimaryButtonStyle{accent}.makeBody(pressed, &widget)
                                                 : WelcomeSecondaryButtonStyle{}.makeBody(pressed, &widget);
    QVERIFY(qAbs(body.background.alphaF() - opacity) < 0.01);
    QCOMPARE(body.radius, 8.0);
    QCOMPARE(body.pixelSize, 13);
    if (primary) {
        QCOMPARE(body.background.rgb(), accent.rgb());
        QCOMPARE(body.text, QColor(Qt::white));
        QCOMPARE(body.padding, QMargins(18, 9, 18, 9));
        QCOMPARE(body.weight, QFont::DemiBold);
    } else {
        QCOMPARE(body.padding, QMargins(14, 9, 14, 9));
        QCOMPARE(body.weight, QFont::Medium);
    }
}

void TestWelcomeFlow::screenshots()
{
    makeFlow(false);
    for (int step = 1; step <= 3; ++step) {
        goToStep(step);
        QTest::qWait(WelcomeProgressDots::animationMs + 200);
        QVERIFY(m_flow->grab().save(TestEnvironment::artifactsDir() + QString("/welcome-step-%1.png").arg(step)));
    }
    makeFlow(true);
    QTest::qWait(50);
    QVERIFY(m_flow->grab().save(TestEnvironment::artifactsDir() + "/welcome-step-1-granted.png"));
    m_permission.problem = "The X server does not offer the RECORD extension, which Quillomarch needs to see lookup gestures in "
                "other applications.";
    makeFlow(false);
    m_flow->findChild<QPushButton*>("openSystemSettingsButton")->click();
    QTest::qWait(50);
    QVERIFY(m_flow->grab().save(TestEnvironment::artifactsDir() + "/welcome-step-1-missing.png"));
}

QUILLOMARCH_GUITEST_MAIN(TestWelcomeFlow)
#include "TestWelcomeFlow.moc"
