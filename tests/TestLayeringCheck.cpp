/*
 * Runs tools/CheckLayers.cmake in CMake script mode against a throwaway copy of the fixture tree,
 * with at most one extra file written into its src/. check does the copying, writing and running,
 * and hands back the exit code with all output. fixtureTreePasses runs it with nothing added, and
 * oneAddedFile runs it once per table row, each in its own QTemporaryDir so no row sees another
 * row's file. An exit code of -1 marks a failure of the harness itself (copy, write, timeout or
 * crash), which the tests keep apart from the check rejecting a file.
 */
#include "TestBuildPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// tools/CheckLayers.cmake on a small tree (tests/data/layering) whose includes
// are all allowed, plus one file per case: every way of writing an upward
// include must fail the check and name the file, and the allowed spellings
// must pass.
class TestLayeringCheck : public QObject
{
    Q_OBJECT

private slots:
    void fixtureTreePasses();
    void oneAddedFile_data();
    void oneAddedFile();

private:
    // exitCode starts at -1, the same value check returns when it could not run the script, so an
    // unfilled Outcome never reads as a pass.
    struct Outcome
    {
        int exitCode = -1;
        QString output;
    };
    // Copies the fixture into a fresh folder, adds the file, runs the check on its src/.
    // "@TREE@" in the text stands for the fresh folder's absolute path.
    static Outcome check(const QTemporaryDir& dir, const QString& path, const QByteArray& text);
};

// Each fixture file is copied under its path relative to the fixture root, and its folder is made
// first because QFile::copy creates no folders. The fresh directory holds no earlier copy for
// QFile::copy to refuse to overwrite.
TestLayeringCheck::Outcome TestLayeringCheck::check(const QTemporaryDir& dir, const QString& path,
                                                    const QByteArray& text)
{
    const QDir fixture(QStringLiteral(QUILLOMARCH_TEST_DATA_DIR "/layering"));
    QDirIterator files(fixture.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = dir.filePath(fixture.relativeFilePath(from));
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to)) {
            return {-1, QStringLiteral("could not copy %1 to %2").arg(from, to)};
        }
    }
    // An empty path runs the check on the bare fixture, as fixtureTreePasses does.
    if (!path.isEmpty()) {
        const QString added = dir.filePath(QStringLiteral("src/") + path);
        QFile file(added);
        // text is const, so a copy takes the in-place replace. For example, "#include
        // \"@TREE@/Beside.h\"" becomes that include with the temporary folder's absolute path in
        // place of the marker.
        const QByteArray written = QByteArray(text).replace("@TREE@", QFile::encodeName(dir.path()));
        // A short write counts as a failure, so the check never judges a truncated file.
        if (!QDir().mkpath(QFileInfo(added).path()) || !file.open(QIODevice::WriteOnly) ||
            file.write(written) != written.size()) {
            return {-1, QStringLiteral("could not write %1").arg(added)};
        }
    }

    QProcess cmake;
    // Merging stdout and stderr lets one readAll catch the script's messages whichever channel
    // CMake prints them on.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    // The -D definition has to come before -P, or CMake's script mode does not see SOURCE_DIR.
    cmake.start(QStringLiteral(QUILLOMARCH_CMAKE_COMMAND),
                {QStringLiteral("-DSOURCE_DIR=") + dir.filePath(QStringLiteral("src")), QStringLiteral("-P"),
                 QStringLiteral(QUILLOMARCH_SOURCE_DIR "/tools/CheckLayers.cmake")});
    // After the two-minute limit the process is killed and waited for, so it is reaped before the
    // QProcess goes out of scope, and any output so far goes into the message.
    if (!cmake.waitForFinished(120000)) {
        cmake.kill();
        cmake.waitForFinished();
        return {-1, QStringLiteral("the check did not finish: ") + QString::fromUtf8(cmake.readAll())};
    }
    // A crash becomes -1 instead of whatever exitCode reports, so it cannot pass for the check's
    // own nonzero exit.
    const int code = cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1;
    return {code, QString::fromUtf8(cmake.readAll())};
}

void TestLayeringCheck::fixtureTreePasses()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Outcome outcome = check(dir, QString(), QByteArray());
    // The check must both exit 0 and print its summary line.
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
    QVERIFY2(outcome.output.contains(QStringLiteral("every include points down or sideways")),
             qPrintable(outcome.output));
}

void TestLayeringCheck::oneAddedFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("text");
    // Empty when the check must pass; otherwise what its failure must say.
    QTest::addColumn<QString>("complaint");

    // up is the shared tail of most complaints, so each row reads "<added file> includes
    // views/card/Card.h".
    const QString up = QStringLiteral("includes views/card/Card.h");
    QTest::newRow("full path from src/")
        << "services/Bad.cpp" << QByteArray("#include \"views/card/Card.h\"\n") << "services/Bad.cpp " + up;
    // A relative spelling is reported by its resolved path, with the spelling as written in
    // parentheses.
    QTest::newRow("relative to the including file")
        << "services/Bad.cpp" << QByteArray("#include \"../views/card/Card.h\"\n")
        << "services/Bad.cpp " + up + " (written ../views/card/Card.h)";
    // Matching is by substring, so rows that leave out "(written ...)" pass whether or not the
    // output carries it.
    QTest::newRow("relative from a deeper folder")
        << "services/watch/Bad.h" << QByteArray("#pragma once\n#include \"../../views/card/Card.h\"\n")
        << "services/watch/Bad.h " + up;
    QTest::newRow("angle brackets") << "services/Bad.cpp" << QByteArray("#include <views/card/Card.h>\n")
                                    << "services/Bad.cpp " + up;
    QTest::newRow("spaces around the hash")
        << "platform/Bad.h" << QByteArray("#pragma once\n  #  include   <services/Service.h>\n")
        << QStringLiteral("platform/Bad.h includes services/Service.h");
    QTest::newRow("relative, one floor up")
        << "shell/Bad.cpp" << QByteArray("#include \"../views/widgets/Piece.h\"\n")
        << QStringLiteral("shell/Bad.cpp includes views/widgets/Piece.h");
    // These complaints stop at "(written " because what follows contains the temporary folder's
    // path, which changes each run.
    QTest::newRow("absolute path into src/")
        << "services/Bad.cpp" << QByteArray("#include \"@TREE@/src/services/../views/card/Card.h\"\n")
        << "services/Bad.cpp " + up + " (written ";
    QTest::newRow("absolute path in angle brackets")
        << "services/Bad.cpp" << QByteArray("#include <@TREE@/src/views/card/Card.h>\n")
        << "services/Bad.cpp " + up + " (written ";
    // The preprocessor splices a backslash-newline before it reads directives.
    QTest::newRow("name continued on the next line")
        << "services/Bad.cpp" << QByteArray("#include \\\n  \"views/card/Card.h\"\n")
        << "services/Bad.cpp " + up;
    // The splice falls inside the word "include" and uses a CRLF ending, so the directive only
    // exists once the backslash and "\r\n" are joined.
    QTest::newRow("directive split mid-word, CRLF line ends")
        << "services/Bad.cpp" << QByteArray("#include <QString>\r\n#inc\\\r\nlude <views/card/Card.h>\r\n")
        << "services/Bad.cpp " + up;
    // Every header and source ending is read, not only .h and .cpp.
    const char* const endings[] = {"hpp", "hh", "hxx", "ipp", "inl", "tpp", "cc", "cxx"};
    // One failing row is added per extra ending, each named after its ending so QtTest can tell
    // the rows apart.
    for (const char* ending : endings) {
        const QString path = QStringLiteral("services/Bad.") + QLatin1String(ending);
        QTest::newRow(qPrintable(QStringLiteral("upward include in a .%1 file").arg(QLatin1String(ending))))
            << path << QByteArray("#pragma once\n#include \"views/card/Card.h\"\n") << path + " " + up;
    }
    QTest::newRow("after an unpaired bracket and a semicolon")
        << "services/Bad.hpp"
        << QByteArray("#pragma once\n// [ unpaired; then\n#include <shell/Shell.h>\n#include "
                      "\"views/card/Card.h\"\n")
        << "services/Bad.hpp " + up;
    // A file outside every known top folder fails even with no includes at all.
    QTest::newRow(".hpp file on no floor") << "helpers/Bad.hpp" << QByteArray("#pragma once\n")
                                           << QStringLiteral("helpers/Bad.hpp: not on any floor");
    // A relative include that climbs out of src/ fails, whereas an absolute path outside src/ (the
    // last row) is not judged.
    QTest::newRow("out of src/") << "services/Bad.cpp" << QByteArray("#include \"../../Beside.h\"\n")
                                 << QStringLiteral(
                                        "services/Bad.cpp includes ../../Beside.h, which is not under src/");
    QTest::newRow("file on no floor") << "helpers/Bad.h" << QByteArray("#pragma once\n")
                                      << QStringLiteral("helpers/Bad.h: not on any floor");

    // This suffix follows the rest of the complaint, and for relative rows it comes after the
    // "(written ...)" part.
    const QString widgets = QStringLiteral(": views/widgets/ is below every feature folder of views/");
    QTest::newRow("widgets to a feature folder, full path")
        << "views/widgets/Bad.cpp" << QByteArray("#include \"views/card/Card.h\"\n")
        << "views/widgets/Bad.cpp " + up + widgets;
    QTest::newRow("widgets to a feature folder, relative")
        << "views/widgets/Bad.cpp" << QByteArray("#include \"../card/Card.h\"\n")
        << "views/widgets/Bad.cpp " + up + " (written ../card/Card.h)" + widgets;
    QTest::newRow("widgets to a feature folder, angle brackets")
        << "views/widgets/Bad.h" << QByteArray("#pragma once\n#include <views/card/Card.h>\n")
        << "views/widgets/Bad.h " + up + widgets;

    const QString network = QStringLiteral(": services/network/ is below every feature folder of services/");
    // Within services/, network/ sits below the feature folders, so reaching up from it into
    // journal/ fails.
    QTest::newRow("network to a feature folder, full path")
        << "services/network/Bad.cpp" << QByteArray("#include \"services/journal/Store.h\"\n")
        << QStringLiteral("services/network/Bad.cpp includes services/journal/Store.h") + network;
    QTest::newRow("network to a feature folder, relative")
        << "services/network/Bad.h" << QByteArray("#pragma once\n#include \"../journal/Store.h\"\n")
        << QStringLiteral("services/network/Bad.h includes services/journal/Store.h (written ../journal/Store.h)")
               + network;

    // An empty complaint marks a row that must pass: each include here points down or sideways.
    QTest::newRow("down, every spelling")
        << "views/card/Good.cpp"
        << QByteArray(
               "#include \"Card.h\"\n#include \"../widgets/Piece.h\"\n#include <shell/Shell.h>\n"
               "#include \"../../services/Service.h\"\n#include <QWidget>\n#include \"Generated.moc\"\n")
        << QString();
    QTest::newRow("widgets among themselves")
        << "views/widgets/Good.cpp" << QByteArray("#include \"Piece.h\"\n#include <views/widgets/Piece.h>\n")
        << QString();
    QTest::newRow("a feature folder of services to the network")
        << "services/pictures/Good.cpp"
        << QByteArray("#include \"../network/Client.h\"\n#include <services/journal/Store.h>\n") << QString();
    QTest::newRow("network among itself and down")
        << "services/network/Good.cpp"
        << QByteArray("#include \"Client.h\"\n#include <utilities/Low.h>\n")
        << QString();
    // A commented-out include must pass, so the check has to skip comments and not just scan for
    // "#include".
    QTest::newRow("a commented-out include is not read")
        << "services/Good.cpp" << QByteArray("// #include \"views/card/Card.h\"\n") << QString();
    // The splice joins the include to the comment above, so the compiler never reads it.
    QTest::newRow("an include spliced into a comment is not read")
        << "services/Good.cpp" << QByteArray("// see below \\\n#include \"views/card/Card.h\"\n")
        << QString();
    // An absolute path outside the tree's src/ is left alone.
    QTest::newRow("an absolute path outside src/ is not judged")
        << "services/Good.cpp" << QByteArray("#include \"@TREE@/Beside.h\"\n") << QString();
}

void TestLayeringCheck::oneAddedFile()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, text);
    QFETCH(QString, complaint);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Outcome outcome = check(dir, path, text);
    // Rows with no complaint only need a clean exit, and their output is shown if they fail.
    if (complaint.isEmpty()) {
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
        return;
    }
    // -1 is excluded so that a harness failure is not counted as the check correctly refusing the
    // file.
    QVERIFY2(outcome.exitCode != 0 && outcome.exitCode != -1, qPrintable(outcome.output));
    // CMake wraps long messages: compare with the line breaks and indents folded.
    const QString folded = outcome.output.simplified();
    // Both sides are folded the same way, so a complaint split across wrapped, indented lines
    // still matches.
    QVERIFY2(folded.contains(complaint.simplified()),
             qPrintable(QStringLiteral("expected \"%1\" in:\n%2").arg(complaint, outcome.output)));
}

// The test needs no widgets, and this macro runs it under a QCoreApplication.
QTEST_GUILESS_MAIN(TestLayeringCheck)
#include "TestLayeringCheck.moc"
