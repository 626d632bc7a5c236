#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The desktop integration as "cmake --install" lays it down: the menu entry
// passes desktop-file-validate, names one main category and starts the
// installed binary, and the icon is there as SVG and at 48, 128 and 256 px.
class TestDesktopEntry : public QObject
{
    Q_OBJECT

private slots:
    void installsAValidEntryAndTheIcon_data();
    void installsAValidEntryAndTheIcon();

private:
    // The one command line an entry's Exec value names, undoing the format's
    // string escapes and then its quoting (the only forms the entry uses).
    static QString execProgram(const QString& value);
};

QString TestDesktopEntry::execProgram(const QString& raw)
{
    // String escapes first: \s, \n, \t, \r and \\; any other pair stays.
    QString value;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != '\\' || i + 1 == raw.size()) {
            value += c;
            continue;
        }
        const QChar next = raw.at(++i);
        if (next == 's') {
            value += ' ';
        } else if (next == 'n') {
            value += '\n';
        } else if (next == 't') {
            value += '\t';
        } else if (next == 'r') {
            value += '\r';
        } else if (next == '\\') {
            value += '\\';
        } else {
            value += c;
            value += next;
        }
    }
    QString program;
    if (value.startsWith('"')) {
        // Inside quotes a backslash takes the next character as it is.
        for (int i = 1; i < value.size() && value.at(i) != '"'; ++i) {
            if (value.at(i) == '\\' && i + 1 < value.size()) {
                ++i;
            }
            program += value.at(i);
        }
    } else {
        program = value.section(' ', 0, 0);
    }
    return program.replace("%%", "%");
}

void TestDesktopEntry::installsAValidEntryAndTheIcon_data()
{
    QTest::addColumn<QString>("prefixName");
    QTest::newRow("plain prefix") << "prefix";
    // Exec must quote and escape what the entry format reserves.
    QTest::newRow("prefix with a blank, a dollar and a percent") << "my apps $HOME 100%";
}

void TestDesktopEntry::installsAValidEntryAndTheIcon()
{
    QFETCH(QString, prefixName);
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QFAIL("desktop-file-validate is missing (scripts/install-deps.sh installs desktop-file-utils)");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString prefix = dir.filePath(prefixName);

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(QUILLOMARCH_CMAKE_COMMAND),
                  {"--install", QStringLiteral(QUILLOMARCH_BUILD_DIR), "--prefix", prefix});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    const QString entry = prefix + "/share/applications/quillomarch.desktop";
    QVERIFY(QFileInfo::exists(entry));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {entry});
    QVERIFY(validate.waitForFinished(30000));
    const QByteArray complaints = validate.readAll();
    QVERIFY2(validate.exitCode() == 0 && !complaints.contains("error"), complaints.constData());

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> keys;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0) {
            keys.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
    }
    QCOMPARE(keys.value("Name"), QString("Quillomarch"));
    QCOMPARE(keys.value("Icon"), QString("quillomarch"));
    QCOMPARE(keys.value("Categories"), QString("Office;Dictionary;"));
    // One main category of the desktop menus' registered list: a menu that
    // sorts by them lists the app once.
    static const QStringList mainCategories{"AudioVideo", "Audio",    "Video",   "Development", "Education",
                                            "Game",       "Graphics", "Network", "Office",      "Science",
                                            "Settings",   "System",   "Utility"};
    QStringList named;
    for (const QString& category : keys.value("Categories").split(';', Qt::SkipEmptyParts)) {
        if (mainCategories.contains(category)) {
            named << category;
        }
    }
    QVERIFY2(named.size() == 1, qPrintable("main categories: " + named.join(", ")));
    // The windows' class, as the X server reports it for the running app.
    QCOMPARE(keys.value("StartupWMClass"), QString("Quillomarch"));
    const QString program = execProgram(keys.value("Exec"));
    QCOMPARE(program, prefix + "/bin/quillomarch");
    QVERIFY(QFileInfo(program).isExecutable());

    QVERIFY(QFileInfo::exists(prefix + "/share/icons/hicolor/scalable/apps/quillomarch.svg"));
    for (int size : {48, 128, 256}) {
        const QString png = prefix + QString("/share/icons/hicolor/%1x%1/apps/quillomarch.png").arg(size);
        const QImage image(png);
        QVERIFY2(!image.isNull(), qPrintable(png));
        QCOMPARE(image.size(), QSize(size, size));
        // Drawn, on a transparent ground.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "TestDesktopEntry.moc"
