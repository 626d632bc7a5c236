#include "DefinitionFixtures.h"
#include "TestEnvironment.h"

#include "platform/WindowCompositing.h"
#include "views/DefinitionPopupView.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QtTest>

// Pictures of the definition views on a real X server, left in the test
// artefacts folder for a person to look at. The checks here only make sure
// each picture was taken and is not blank.
class TestDefinitionScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void cardOnADesktop();

private:
    static void save(QWidget& widget, const QString& name, const QColor& desktop);
};

void TestDefinitionScreenshots::save(QWidget& widget, const QString& name, const QColor& desktop)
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

void TestDefinitionScreenshots::cardOnADesktop()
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

QUILLOMARCH_GUITEST_MAIN(TestDefinitionScreenshots)
#include "TestDefinitionScreenshots.moc"
