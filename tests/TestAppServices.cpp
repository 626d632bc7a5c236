#include "TestEnvironment.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The app's services under their one owner, made and ended as the app does.
class TestAppServices : public QObject
{
    Q_OBJECT

private slots:
    void wordLookedUpJustBeforeQuitKeepsItsCacheFile();
};

// The child looks a word up and quits at the answer, ending its services on
// the way out as the app does at quit. The answer comes as its cache file is
// being written on the dictionary's queue, a fraction of a millisecond before
// the write lands; a process that ended without ending its services lost the
// file about once in ten runs, so the child runs many times.
void TestAppServices::wordLookedUpJustBeforeQuitKeepsItsCacheFile()
{
    for (int run = 0; run < 40; ++run) {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(APP_SERVICES_CHILD_BINARY), {folder.path(), QStringLiteral("quillon")});
        QVERIFY2(child.waitForFinished(60000), "the child did not quit");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(QFile::exists(folder.filePath(QStringLiteral("dictionary/quillon.json"))),
                 qPrintable(QStringLiteral("run %1: the cache file was lost at quit").arg(run)));
    }
}

QUILLOMARCH_GUITEST_MAIN(TestAppServices)
#include "TestAppServices.moc"
