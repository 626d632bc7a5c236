#include "AIConfigFixture.h"
#include "AtspiReader.h"
#include "DefinitionFixtures.h"
#include "DictionaryServiceRig.h"
#include "FakeWindows.h"
#include "HeardSoFar.h"
#include "OwnProcessEar.h"
#include "TestEnvironment.h"
#include "TestSpeakers.h"

#include "services/ai/AIInsightCache.h"
#include "views/card/AddToJournalButton.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/InlineDefinitionView.h"
#include "views/mainwindow/DefinitionTabContentView.h"
#include "views/widgets/AccessibleRoles.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>

#include <memory>

// The AI insight of a word as a screen reader meets it in the card and in a
// word tab, over the AT-SPI bus: this process serves the bus on the test
// run's X server, the AI provider is the loopback server, and the bus's own
// Python client (in a child process) listens as a reader does. Retry gives
// way to the wait it starts, and the wait to what it brings: the keyboard
// that was on Retry goes along, never to nowhere; an insight or a failure
// that comes after the card or tab was read is told once.
class TestAIInsightAccessibilityBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void retryKeepsTheKeyboardOnWhatTakesItsPlace_data();
    void retryKeepsTheKeyboardOnWhatTakesItsPlace();
    void answerAfterTheWaitToldOnce_data();
    void answerAfterTheWaitToldOnce();

private:
    // A card of "run" over the test's AI services, on screen.
    std::unique_ptr<DefinitionPopupView> card();
    // A word tab of "run" found already, with a Wiktionary section under
    // its AI section, on screen; its AI insight is asked for as it shows.
    std::unique_ptr<DefinitionTabContentView> wordTab(const QSharedPointer<DefinitionTabState>& tab);
    static QSharedPointer<DefinitionTabState> runFound();
    void answerWith(const QByteArray& reply, int delayMs = 0, int status = 200);
    // The provider's answer comes once the test lets it (or the time is up).
    void answerWhenLet(const QByteArray& reply);

    std::unique_ptr<AIConfigFixture> m_ai;
    std::unique_ptr<DictionaryServiceRig> m_dictionary;
    FakeWindows m_windows;
    HeardSoFar m_heard;
    QSemaphore m_letAnswer;
};

namespace {
using Event = QJsonObject;

// What a reader hears of the focus.
QString said(const Event& focus)
{
    return HeardSoFar::said(focus);
}

QStringList said(const QList<Event>& heard)
{
    return HeardSoFar::said(heard);
}

std::function<bool(const Event&)> focusOn(const QString& heard)
{
    return [heard](const Event& line) { return said(line) == heard; };
}

const QString insightHeard = QStringLiteral("AI insight: To move quickly on foot.");
const QString loadingHeard = QStringLiteral("label: Loading AI insights...");

MainWindowCallbacks savingNowhere()
{
    MainWindowCallbacks callbacks;
    callbacks.onAddToJournal = [](const JournalDraft&, JournalAddDone done) {
        done({JournalAddResult::stored, {}});
    };
    return callbacks;
}
} // namespace

void TestAIInsightAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    AccessibleRoles::install();
    // Qt makes its bridge to the bus at the first question about
    // accessibility; a reader would not find this process before it.
    (void)QAccessible::isActive();
    m_ai = std::make_unique<AIConfigFixture>();
}

void TestAIInsightAccessibilityBus::init()
{
    (void)m_letAnswer.tryAcquire(m_letAnswer.available());
    QDir(AIInsightCache::cacheDirectory()).removeRecursively();
    m_ai->server.clearRoutes();
    m_ai->server.clearRequests();
    m_ai->setEnabled(true);
    m_dictionary = std::make_unique<DictionaryServiceRig>();
    m_dictionary->start();
}

void TestAIInsightAccessibilityBus::cleanup()
{
    // An answer still held goes, whatever the test came to.
    m_letAnswer.release();
    m_ai->setEnabled(false);
    m_dictionary.reset();
}

void TestAIInsightAccessibilityBus::answerWith(const QByteArray& reply, int delayMs, int status)
{
    LoopbackHttpServer::Reply answer = LoopbackHttpServer::Reply::json(reply, status);
    answer.delayMs = delayMs;
    m_ai->server.route("/v1/chat/completions", answer);
}

void TestAIInsightAccessibilityBus::answerWhenLet(const QByteArray& reply)
{
    m_ai->server.route("/v1/chat/completions", [this, reply](const LoopbackHttpServer::Request&) {
        (void)m_letAnswer.tryAcquire(1, 120000);
        return LoopbackHttpServer::Reply::json(reply);
    });
}

std::unique_ptr<DefinitionPopupView> TestAIInsightAccessibilityBus::card()
{
    auto view = std::make_unique<DefinitionPopupView>(
        m_ai->ai.config, testSpeakers(), m_windows.compositing, "run", DefinitionFixtures::run(), false,
        [](const JournalDraft&, JournalAddDone done) { done({JournalAddResult::stored, {}}); }, nullptr, nullptr,
        &m_ai->ai.road);
    view->show();
    return view;
}

QSharedPointer<DefinitionTabState> TestAIInsightAccessibilityBus::runFound()
{
    auto tab = QSharedPointer<DefinitionTabState>::create(QStringLiteral("run"), false);
    tab->setResult(DefinitionFixtures::run());
    DictionaryResult wiktionary = DefinitionFixtures::iceCream();
    wiktionary.word = QStringLiteral("run");
    tab->setWiktionaryResult(wiktionary);
    return tab;
}

std::unique_ptr<DefinitionTabContentView>
TestAIInsightAccessibilityBus::wordTab(const QSharedPointer<DefinitionTabState>& tab)
{
    auto view = std::make_unique<DefinitionTabContentView>(tab, savingNowhere(), m_dictionary->service(),
                                                           m_ai->ai.config, m_ai->ai.road, testSpeakers());
    view->resize(700, 900);
    view->show();
    return view;
}

void TestAIInsightAccessibilityBus::retryKeepsTheKeyboardOnWhatTakesItsPlace_data()
{
    QTest::addColumn<bool>("inWordTab");
    QTest::newRow("card") << false;
    QTest::newRow("word tab") << true;
}

// Retry pressed from the keyboard: in the card the AI section's block is made
// anew for the wait, in a word tab the whole body. The keyboard goes to the
// loading line that takes Retry's place, then to the insight once it comes
// (its explanation where the keyboard reads the texts, else its add
// button), each heard once; and Tab goes on from there, not back to the
// window's first stop: to the add button, or to the Wiktionary section
// below the insight.
void TestAIInsightAccessibilityBus::retryKeepsTheKeyboardOnWhatTakesItsPlace()
{
    QFETCH(bool, inWordTab);
    answerWith("{}", 0, 500);
    const QSharedPointer<DefinitionTabState> tab = runFound();
    const std::unique_ptr<QWidget> view = inWordTab ? std::unique_ptr<QWidget>(wordTab(tab)) : card();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    QPushButton* retry = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((retry = view->findChild<QPushButton*>("aiRetryButton")) && retry->isVisible(),
                             30000);
    retry->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(retry));
    OwnProcessEar focus;
    QVERIFY2(focus.start("atspi-focus.py", {}, "listening"), "the reader never listened to this process");
    const auto hearAlone = [&focus](const QString& wanted) {
        const QList<Event> heard = focus.until(focusOn(wanted));
        return said(heard) == QStringList{wanted} ? QString()
                                                  : "wanted " + wanted + ", heard " + said(heard).join(" > ");
    };

    answerWhenLet(AIConfigFixture::runReply());
    QTest::keyClick(retry, Qt::Key_Space);
    QString fault = hearAlone(loadingHeard);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    m_letAnswer.release();
    AddToJournalButton* add = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((add = view->findChild<AddToJournalButton*>("aiAddButton")), 30000);
    const QString addSaid = "push button: " + add->accessibleName();
    const bool textsRead = view->findChild<QWidget*>("aiExplanationBlock") != nullptr;
    QVERIFY(textsRead || inWordTab);
    fault = hearAlone(textsRead ? "label: " + insightHeard : addSaid);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    QString next = addSaid;
    if (!textsRead) {
        QWidget* wiktionary = nullptr;
        for (QWidget* section : view->findChildren<QWidget*>("extraSection")) {
            wiktionary = section->property("sourceKey").toString() == "wiktionary" ? section : wiktionary;
        }
        QVERIFY(wiktionary);
        next = "push button: " + wiktionary->findChildren<AddToJournalButton*>().first()->accessibleName();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    fault = hearAlone(next);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestAIInsightAccessibilityBus::answerAfterTheWaitToldOnce_data()
{
    QTest::addColumn<bool>("inWordTab");
    QTest::addColumn<bool>("fails");
    QTest::newRow("card, insight") << false << false;
    QTest::newRow("card, failure") << false << true;
    QTest::newRow("word tab, insight") << true << false;
    QTest::newRow("word tab, failure") << true << true;
}

// An insight, or a failure, that comes while the card or the word tab shows
// its wait is told once, as a notification, wherever the keyboard is: a
// sighted user sees the card grow. A word tab shown again from its state
// (each visit builds it anew) tells nothing.
void TestAIInsightAccessibilityBus::answerAfterTheWaitToldOnce()
{
    QFETCH(bool, inWordTab);
    QFETCH(bool, fails);
    if (fails) {
        answerWith("{}", 300, 500);
    } else {
        answerWith(AIConfigFixture::runReply(), 300);
    }
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {}, "ready"), "the reader never listened to this process");

    const QSharedPointer<DefinitionTabState> tab = runFound();
    std::unique_ptr<QWidget> view;
    std::function<std::optional<QString>()> error;
    if (inWordTab) {
        view = wordTab(tab);
        error = [&tab] { return tab->aiError(); };
    } else {
        std::unique_ptr<DefinitionPopupView> shown = card();
        DefinitionPopupView* popup = shown.get();
        view = std::move(shown);
        error = [popup] { return popup->aiError(); };
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_ai->server.requestCount() == 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QWidget*>(fails ? "aiError" : "aiInsight"), 30000);
    const QString told = fails ? error().value_or(QStringLiteral("no error")) : insightHeard;
    QList<Event> heard = m_heard.upToNow(reader);
    QVERIFY2(HeardSoFar::notices(heard) == QStringList{told}, qPrintable(HeardSoFar::describe(heard)));

    if (inWordTab) {
        view.reset();
        view = wordTab(tab);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(view->findChild<QWidget*>(fails ? "aiError" : "aiInsight"));
        heard = m_heard.upToNow(reader);
        QVERIFY2(HeardSoFar::notices(heard).isEmpty(), qPrintable(HeardSoFar::describe(heard)));
    }
}

int main(int argc, char** argv)
{
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    TestAIInsightAccessibilityBus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestAIInsightAccessibilityBus.moc"
