#include "AIConfigFixture.h"
#include "DefinitionFixtures.h"
#include "TestEnvironment.h"

#include "platform/WindowCompositing.h"
#include "services/AIInsightCache.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/InlineDefinitionView.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QtTest>

// The definition views on a real X server: the card's title moves its
// window, and pictures of both views are left in the test artefacts folder
// for a person to look at (the checks only make sure each was taken).
class TestDefinitionViewsOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void titleDragMovesTheWindow();
    void cardOnADesktop();
    void cardWithAIInsight();
    void inlineViewInAWindow();

private:
    static void save(QWidget& widget, const QString& name, const QColor& desktop);
};

void TestDefinitionViewsOnX11::save(QWidget& widget, const QString& name, const QColor& desktop)
{
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTest::qWait(50);
    const QPixmap shot = widget.grab();
    // The translucent margin shows whatever lies below; put a desktop there.
    QImage picture(shot.size() * shot.devicePixelRatio() + QSize(40, 40), QImage::Format_ARGB32);
    picture.fill(desktop);
    QPainter painter(&picture);
    painter.drawPixmap(20, 20, shot);
    painter.end();
    const QString path = QDir(TestEnvironment::artifactsDir()).filePath(name);
    QVERIFY(picture.save(path));
    QVERIFY(shot.width() > 100 && shot.height() > 100);
}

void TestDefinitionViewsOnX11::titleDragMovesTheWindow()
{
    WindowCompositing::setOverride(false);
    DefinitionPopupView card("run", DefinitionFixtures::run(), false, nullptr, nullptr, nullptr, nullptr);
    WindowCompositing::setOverride(std::nullopt);
    card.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    card.move(200, 150);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTRY_COMPARE(card.pos(), QPoint(200, 150));

    // No window manager runs here, so the card follows the pointer by hand.
    QWidget* title = card.findChild<QWidget*>("titleGroup");
    QVERIFY(title);
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(title, QPoint(70, 50));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(70, 50));
    QTRY_COMPARE(card.pos(), QPoint(260, 190));
}

void TestDefinitionViewsOnX11::cardOnADesktop()
{
    WindowCompositing::setOverride(true);
    DefinitionPopupView run("run", DefinitionFixtures::run(), false, nullptr, nullptr, nullptr, nullptr);
    run.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    save(run, "definition-card-run.png", QColor(0xE8, 0xEC, 0xF1));

    DefinitionPopupView hello("hello", DefinitionFixtures::hello(), false, nullptr, nullptr, nullptr, nullptr);
    hello.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    save(hello, "definition-card-hello.png", QColor(0x30, 0x34, 0x3A));

    WindowCompositing::setOverride(false);
    DefinitionPopupView phrase("ice cream", DefinitionFixtures::iceCream(), false, nullptr, nullptr, nullptr, nullptr);
    phrase.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    save(phrase, "definition-card-ice-cream-no-compositor.png", QColor(0xE8, 0xEC, 0xF1));

    DefinitionPopupView loading("serendipity", std::nullopt, true, nullptr, nullptr, nullptr, nullptr);
    loading.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    save(loading, "definition-card-loading.png", QColor(0xE8, 0xEC, 0xF1));
    WindowCompositing::setOverride(std::nullopt);
}

namespace {
AIWordInsight runInsight()
{
    return AIWordInsight{QStringLiteral("verb"), QStringLiteral("To move quickly on foot, faster than walking."),
                         QStringLiteral("She runs along the river every morning."),
                         {QStringLiteral("sprint"), QStringLiteral("jog"), QStringLiteral("dash")},
                         {QStringLiteral("walk"), QStringLiteral("crawl")}};
}
} // namespace

void TestDefinitionViewsOnX11::cardWithAIInsight()
{
    AIConfigFixture ai;
    AIConfigFixture::setEnabled(true);
    QVERIFY(AIInsightCache::store("run", runInsight()));
    WindowCompositing::setOverride(true);
    DefinitionPopupView card("run", DefinitionFixtures::run(), false, nullptr,
                             [](auto&&...) { return JournalAddResult::stored; }, nullptr, nullptr);
    card.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QVERIFY(card.aiInsight());
    save(card, "definition-card-run-ai.png", QColor(0xE8, 0xEC, 0xF1));

    DefinitionPopupView failed("serendipity", DefinitionFixtures::iceCream(), false, nullptr, nullptr, nullptr, nullptr);
    failed.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QTRY_VERIFY_WITH_TIMEOUT(failed.aiError().has_value(), 10000);
    save(failed, "definition-card-ai-error.png", QColor(0xE8, 0xEC, 0xF1));

    // A source footer above the failed section.
    DictionaryResult hello = DefinitionFixtures::hello();
    DefinitionPopupView failedWithFooter("hello", hello, false, nullptr, nullptr, nullptr, nullptr);
    failedWithFooter.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QTRY_VERIFY_WITH_TIMEOUT(failedWithFooter.aiError().has_value(), 10000);
    save(failedWithFooter, "definition-card-ai-error-footer.png", QColor(0xE8, 0xEC, 0xF1));
    WindowCompositing::setOverride(std::nullopt);
    AIConfigFixture::setEnabled(false);
}

void TestDefinitionViewsOnX11::inlineViewInAWindow()
{
    AIConfigFixture ai;
    AIConfigFixture::setEnabled(true);
    InlineDefinitionView::Callbacks callbacks;
    callbacks.onAddToJournal = [](auto&&...) { return JournalAddResult::stored; };
    callbacks.onAddToJournalWithSource = [](auto&&...) { return JournalAddResult::stored; };
    callbacks.onAddAIToJournal = [](auto&&...) { return JournalAddResult::stored; };
    callbacks.onRetryAI = [] {};
    InlineDefinitionView view(callbacks, {});
    InlineDefinitionView::Content content;
    content.word = QStringLiteral("hello");
    content.result = DefinitionFixtures::hello();
    content.wiktionaryResult = DefinitionFixtures::hello();
    content.aiInsight = AIWordInsight{QStringLiteral("exclamation"), QStringLiteral("A word used to greet someone."),
                                      QStringLiteral("Hello, how are you today?"),
                                      {QStringLiteral("hi"), QStringLiteral("greetings")}, {QStringLiteral("goodbye")}};
    view.setContent(content);
    view.resize(560, 900);
    save(view, "inline-definition-view-hello.png", QColor(0xE8, 0xEC, 0xF1));

    InlineDefinitionView error(callbacks, {});
    InlineDefinitionView::Content failed;
    failed.word = QStringLiteral("ice cream");
    failed.errorMessage = QStringLiteral("No definition found for \"ice cream\".");
    error.setContent(failed);
    error.resize(560, 220);
    save(error, "inline-definition-view-error.png", QColor(0xE8, 0xEC, 0xF1));
    AIConfigFixture::setEnabled(false);
}

QUILLOMARCH_GUITEST_MAIN(TestDefinitionViewsOnX11)
#include "TestDefinitionViewsOnX11.moc"
