/*
 * Checks the settings store and the helpers around it: every typed key's stored name and default,
 * the change signal and the ini file on disk, the http-or-https rule for service addresses, the
 * app's folder locations, log capture and redaction, the offline banner's throttle, saving that
 * fails and recovers, and permission narrowing for private files and folders. Most tests go
 * through the one Settings::shared() instance, so the tests that write a key remove it again to
 * leave later tests reading defaults. The data-driven tests pair a _data slot, which adds columns
 * and rows, with a slot that reads each row through QFETCH and runs once per row.
 */
#include "LogCapture.h"
#include "ManualClock.h"
#include "SettingProbe.h"
#include "TestEnvironment.h"

#include "services/network/OfflineBannerCoordinator.h"
#include "utilities/AppPaths.h"
#include "utilities/Log.h"
#include "utilities/PrivateFiles.h"
#include "utilities/Settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <sys/stat.h>

// QtTest runs these private slots in the order they are declared, and runs each slot that has a
// matching _data slot once per row.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void everyKeyKeepsItsStoredNameAndDefault_data();
    void everyKeyKeepsItsStoredNameAndDefault();
    void writeEmitsChangedAndPersists();
    void baseUrlDropsTrailingSlash();
    void baseUrlIsHttpOrHttpsOnly_data();
    void baseUrlIsHttpOrHttpsOnly();
    void foldersLiveUnderThePrivateHome();
    void logLinesAreCaptured();
    void selectionTextIsRedactedUnlessDebugging();
    void offlineBanner_data();
    void offlineBanner();
    void unsavableSettingsLastTheSessionAndSaySo();
    void privateFilesNarrowWhatOthersCouldRead_data();
    void privateFilesNarrowWhatOthersCouldRead();
    void appFilesAreTheUsersAlone();
};

namespace {
// Reads a path's permission bits without following a link, since lstat describes the link itself.
// Masking with 07777 keeps the permission and special bits and drops the file type: a regular file
// at 0644 has st_mode 0100644, and this returns 0644. It returns -1 when lstat fails, for example
// when nothing is at the path.
int modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace

void TestSettings::everyKeyKeepsItsStoredNameAndDefault_data()
{
    using namespace SettingsKeys;
    QTest::addColumn<SettingProbe>("key");
    // The exact name users' files hold: a rename loses what they stored.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("fallback");
    QTest::addColumn<QVariant>("sample");
    // Text and list keys without a real default fall back to an empty string or an empty list,
    // kept in these shared variants.
    const QVariant noText = QString();
    const QVariant noWords = QStringList();
    const QVariant words = QStringList{"run", "set"};
    // The row name doubles as the expected stored name, so a key renamed in code but not here
    // fails the name check.
    auto row = [](const char* name, const SettingProbe& key, const QVariant& fallback, const QVariant& sample) {
        QTest::newRow(name) << key << QString::fromLatin1(name) << fallback << sample;
    };
    row("hasCompletedWelcome", SettingProbe::of(hasCompletedWelcome), false, true);
    row("triggerMethod", SettingProbe::of(triggerMethod), QString("autoSelect"), QString("shiftClick"));
    row("automaticallyChecksForUpdates", SettingProbe::of(automaticallyChecksForUpdates), true, false);
    row("recentLookupsRemoved", SettingProbe::of(recentLookupsRemoved), noWords, words);
    row("aiInsightsEnabled", SettingProbe::of(aiInsightsEnabled), false, true);
    row("aiProvider", SettingProbe::of(aiProvider), QString("gemini"), QString("openai"));
    row("dismissedRecommendationWords", SettingProbe::of(dismissedRecommendationWords), noWords, words);
    // The only default here that is an invalid QVariant: no value at all, unlike the empty string
    // and empty list defaults.
    row("dismissedWOTDCalendarDay", SettingProbe::of(dismissedWOTDCalendarDay), QVariant(), 1765756800.0);
    row("dismissedWOTDWordsForDay", SettingProbe::of(dismissedWOTDWordsForDay), noWords, words);
    row("cefrUserLevelRaw", SettingProbe::of(cefrUserLevelRaw), QString("b1"), QString("c1"));
    row("watchAutoPopupNormCenterX", SettingProbe::of(watchAutoPopupNormCenterX), -1.0, 0.25);
    row("watchAutoPopupNormCenterY", SettingProbe::of(watchAutoPopupNormCenterY), -1.0, 0.75);
    row("watchAutoPopupsInFullscreen", SettingProbe::of(watchAutoPopupsInFullscreen), true, false);
    row("freeDictionaryBaseURL", SettingProbe::of(freeDictionaryBaseURL), QString("https://api.dictionaryapi.dev"),
        QString("http://127.0.0.1:9"));
    row("wiktionaryBaseURL", SettingProbe::of(wiktionaryBaseURL), QString("https://en.wiktionary.org"),
        QString("http://127.0.0.1:9"));
    row("ttsBaseURL", SettingProbe::of(ttsBaseURL), QString("https://translate.google.com"),
        QString("http://127.0.0.1:9"));
    row("openAIBaseURL", SettingProbe::of(openAIBaseURL), QString("https://api.openai.com"),
        QString("http://127.0.0.1:9"));
    row("deepSeekBaseURL", SettingProbe::of(deepSeekBaseURL), QString("https://api.deepseek.com"),
        QString("http://127.0.0.1:9"));
    row("geminiBaseURL", SettingProbe::of(geminiBaseURL), QString("https://generativelanguage.googleapis.com"),
        QString("http://127.0.0.1:9"));
    row("openAIKeyPageHost", SettingProbe::of(openAIKeyPageHost), QString("platform.openai.com"),
        QString("keys.test"));
    row("geminiKeyPageHost", SettingProbe::of(geminiKeyPageHost), QString("aistudio.google.com"),
        QString("keys.test"));
    row("deepSeekKeyPageHost", SettingProbe::of(deepSeekKeyPageHost), QString("platform.deepseek.com"),
        QString("keys.test"));
    row("unsplashAPIBaseURL", SettingProbe::of(unsplashAPIBaseURL), QString("https://api.unsplash.com"),
        QString("http://127.0.0.1:9/api"));
    row("unsplashWebBaseURL", SettingProbe::of(unsplashWebBaseURL), QString("https://unsplash.com"),
        QString("http://127.0.0.1:9/web"));
    row("wikipediaAPIBaseURL", SettingProbe::of(wikipediaAPIBaseURL), QString("https://en.wikipedia.org"),
        QString("http://127.0.0.1:9/wiki"));
    row("unsplashAccessKey", SettingProbe::of(unsplashAccessKey), noText, QString("test-key"));
    row("videoSiteBaseURL", SettingProbe::of(videoSiteBaseURL), QString("https://www.youtube.com"),
        QString("http://127.0.0.1:9"));
    row("videoSiteDomain", SettingProbe::of(videoSiteDomain), QString("youtube.com"), QString("site.test"));
    row("videoShortLinkHost", SettingProbe::of(videoShortLinkHost), QString("youtu.be"), QString("short.test"));
    row("audioPlayerCommand", SettingProbe::of(audioPlayerCommand), QString("mpg123 -q"), QString("true"));
    row("resourceDir", SettingProbe::of(resourceDir), noText, QString("/tmp/resources"));
    row("debugLogging", SettingProbe::of(debugLogging), false, true);
}

// Absent, a key reads as its default; written, it reads back through its typed
// key, lands in the file under its stored name, and changed() carries that name,
// which is what listeners compare.
void TestSettings::everyKeyKeepsItsStoredNameAndDefault()
{
    QFETCH(SettingProbe, key);
    QFETCH(QString, stored);
    QFETCH(QVariant, fallback);
    QFETCH(QVariant, sample);
    QCOMPARE(key.name, stored);
    // Removing first makes the row independent of whatever an earlier run or test left in the
    // file.
    key.remove();
    QVERIFY(!key.contains());
    QCOMPARE(key.fallback, fallback);
    QCOMPARE(key.read(), fallback);

    // The spy starts after the first removal, so the count is 1 after the write and 2 after the
    // second removal.
    QSignalSpy spy(&Settings::shared(), &Settings::changed);
    key.write(sample);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), stored);
    QVERIFY(key.contains());
    QCOMPARE(key.read(), sample);
    QFile file(Settings::shared().filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Exactly one line of the file must begin with the stored name followed by '=', so the value
    // is written once and under that exact name.
    const QList<QByteArray> lines = file.readAll().split('\n');
    const auto named = std::count_if(lines.begin(), lines.end(),
                                     [&](const QByteArray& line) { return line.startsWith(stored.toLatin1() + '='); });
    QCOMPARE(named, 1);

    key.remove();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toString(), stored);
    QVERIFY(!key.contains());
    QCOMPARE(key.read(), fallback);
}

void TestSettings::writeEmitsChangedAndPersists()
{
    QSignalSpy spy(&Settings::shared(), &Settings::changed);
    // The same write-and-remove cycle, done directly through Settings rather than through a probe.
    Settings::shared().setValue(SettingsKeys::recentLookupsRemoved, QStringList{"run"});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("recentLookupsRemoved"));
    QCOMPARE(Settings::shared().value(SettingsKeys::recentLookupsRemoved), QStringList{"run"});

    QSettings file(Settings::shared().filePath(), QSettings::IniFormat);
    QVERIFY(Settings::shared().filePath().startsWith(TestEnvironment::home() + "/.config/Quillomarch/"));
    // A one-item list is expected to read back through a plain QSettings as the text run.
    QCOMPARE(file.value("recentLookupsRemoved").toString(), QString("run"));

    Settings::shared().remove(SettingsKeys::recentLookupsRemoved);
    QCOMPARE(spy.count(), 2);
    // After removal the list key reads as its empty default.
    QVERIFY(Settings::shared().value(SettingsKeys::recentLookupsRemoved).isEmpty());
}

void TestSettings::baseUrlDropsTrailingSlash()
{
    Settings::shared().setValue(SettingsKeys::wiktionaryBaseURL, "http://127.0.0.1:9/prefix/");
    QCOMPARE(Settings::shared().baseUrl(SettingsKeys::wiktionaryBaseURL).toString(),
             QString("http://127.0.0.1:9/prefix"));
    Settings::shared().remove(SettingsKeys::wiktionaryBaseURL);
}

void TestSettings::baseUrlIsHttpOrHttpsOnly_data()
{
    QTest::addColumn<QString>("stored");
    // Otherwise it holds the scheme that the warning line must name, and none when the text has no
    // scheme at all.
    QTest::addColumn<QString>("scheme"); // empty: the address is used
    QTest::newRow("http with port and prefix") << "http://127.0.0.1:9/prefix" << QString();
    // The scheme check ignores case, so HTTPS is accepted.
    QTest::newRow("https, any case") << "HTTPS://Example.org" << QString();
    QTest::newRow("local file") << "file://localhost/tmp/answers"
                                << "file";
    QTest::newRow("local folder") << "file:///etc"
                                  << "file";
    QTest::newRow("script") << "javascript:alert(1)"
                            << "javascript";
    QTest::newRow("inline data") << "data:text/html,<b>x</b>"
                                 << "data";
    QTest::newRow("resource") << "qrc:/explore"
                              << "qrc";
    QTest::newRow("ftp") << "ftp://example.org"
                         << "ftp";
    // The scheme is http but the host is empty, so the address is still refused and the log names
    // http.
    QTest::newRow("http without a host") << "http:///etc"
                                         << "http";
    // Text with no scheme parses as a relative path, and the warning reports the scheme as none;
    // the empty string is refused the same way.
    QTest::newRow("no scheme") << "example.org/api"
                               << "none";
    QTest::newRow("empty") << ""
                           << "none";
}

// Every service and site address: anything but http or https is refused with
// one log line, and the default is used.
void TestSettings::baseUrlIsHttpOrHttpsOnly()
{
    QFETCH(QString, stored);
    QFETCH(QString, scheme);
    // Only address keys are checked; key-page hosts, the video domain and short-link host are
    // plain host names and are not in this list.
    const AddressKey keys[] = {SettingsKeys::freeDictionaryBaseURL,
                          SettingsKeys::wiktionaryBaseURL,
                          SettingsKeys::ttsBaseURL,
                          SettingsKeys::openAIBaseURL,
                          SettingsKeys::deepSeekBaseURL,
                          SettingsKeys::geminiBaseURL,
                          SettingsKeys::unsplashAPIBaseURL,
                          SettingsKeys::unsplashWebBaseURL,
                          SettingsKeys::wikipediaAPIBaseURL,
                          SettingsKeys::videoSiteBaseURL};
    for (const AddressKey& key : keys) {
        Settings::shared().setValue(key, stored);
        // The capture starts after the write, so it sees only what the two baseUrl calls log.
        LogCapture log;
        // Two reads must give the same answer and, when refused, still produce a single log line:
        // the refusal is not logged again on every read.
        const QUrl first = Settings::shared().baseUrl(key);
        const QUrl second = Settings::shared().baseUrl(key);
        // Removed before any check, so a failing QCOMPARE, which returns at once, does not leave a
        // bad address stored for later rows and tests.
        Settings::shared().remove(key);
        QCOMPARE(first, second);
        if (scheme.isEmpty()) {
            QCOMPARE(first, QUrl(stored));
            QVERIFY(log.lines().isEmpty());
            continue;
        }
        const QString fallback = key.defaultValue();
        // The default must itself be https, so falling back never yields an address that would be
        // refused.
        QVERIFY(fallback.startsWith("https://"));
        QCOMPARE(first, QUrl(fallback));
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("Settings: ⚠️ %1 is not an http or https address (scheme: "
                                            "%2); using %3")
                                 .arg(QString::fromLatin1(key.name), scheme, fallback)});
    }
}

void TestSettings::foldersLiveUnderThePrivateHome()
{
    QCOMPARE(AppPaths::applicationSupportDir(), TestEnvironment::home() + "/.local/share/Quillomarch");
    QCOMPARE(AppPaths::cachesDir(), TestEnvironment::home() + "/.cache/Quillomarch");
    QCOMPARE(AppPaths::desktopDir(), TestEnvironment::home() + "/Desktop");
    // The cache folder must exist, not just be named.
    QVERIFY(QFileInfo(AppPaths::cachesDir()).isDir());
}

void TestSettings::logLinesAreCaptured()
{
    LogCapture capture;
    Log::line(QStringLiteral("JournalStorage: ✅ Saved"));
    QCOMPARE(capture.lines(), QStringList{QStringLiteral("JournalStorage: ✅ Saved")});
}

void TestSettings::selectionTextIsRedactedUnlessDebugging()
{
    // Without debug logging only the length shows: hunter2 has 7 characters, so it reads as <7
    // characters>.
    QCOMPARE(Log::redactedSelection("hunter2"), QString("<7 characters>"));
    Settings::shared().setValue(SettingsKeys::debugLogging, true);
    QCOMPARE(Log::redactedSelection("hunter2"), QString("hunter2"));
    Settings::shared().remove(SettingsKeys::debugLogging);
}

// Steps: "show[:msg]" or "dismiss" or "wait:<seconds>"; expected state after the last step.
void TestSettings::offlineBanner_data()
{
    // Each row lists steps applied in order, then the expected showing state and message.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("showing");
    QTest::addColumn<QString>("message");
    const QString dict = "No internet — dictionary lookups may not work.";
    const QString pron = "No internet — pronunciation may not work.";
    QTest::newRow("first show") << QStringList{"show"} << true << dict;
    QTest::newRow("message replaced while shown") << QStringList{"show", "show:" + pron} << true << pron;
    // A show 59 seconds after a dismissal stays hidden, yet its message still replaces the old
    // one.
    QTest::newRow("throttled within a minute keeps hidden")
        << QStringList{"show", "dismiss", "wait:59", "show:" + pron} << false << pron;
    // At 60 seconds the throttle has passed, and a bare show carries the dictionary message.
    QTest::newRow("shows again after a minute") << QStringList{"show", "dismiss", "wait:60", "show"} << true << dict;
    QTest::newRow("dismiss hides") << QStringList{"show", "dismiss"} << false << dict;
}

void TestSettings::offlineBanner()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, showing);
    QFETCH(QString, message);
    // Wait steps advance this clock, which the banner's one-minute throttle is expected to read
    // instead of real time.
    ManualClock clock;
    OfflineBannerCoordinator banner;
    // Reset before and after the show here means every row's steps start from a cleared banner
    // even after one has been shown; the reset at the end leaves nothing for the next row.
    banner.reset();
    banner.show(QStringLiteral("No internet — dictionary lookups may not work."));
    banner.reset();
    for (const QString& step : steps) {
        if (step == "show") {
            banner.show();
        } else if (step.startsWith("show:")) {
            // mid(5) cuts off the five characters of show: or wait:, leaving the message or the
            // seconds.
            banner.show(step.mid(5));
        } else if (step == "dismiss") {
            banner.dismiss();
        } else if (step.startsWith("wait:")) {
            // Seconds are parsed as a double, so a step could wait part of a second.
            clock.advanceSeconds(step.mid(5).toDouble());
        }
    }
    QCOMPARE(banner.isShowing(), showing);
    QCOMPARE(banner.message(), message);
    banner.reset();
}

// A settings file that cannot be written (here a folder stands where it
// should be, which stops root too): the change holds for the session, the
// failure is logged and published, and the next write that gets through
// saves it after all.
void TestSettings::unsavableSettingsLastTheSessionAndSaySo()
{
    Settings& settings = Settings::shared();
    const QString path = settings.filePath();
    // The test needs a clean start, with no failure left over from earlier tests.
    QVERIFY(!settings.saveFailed());
    QVERIFY(QFile::remove(path));
    // A folder where the file should be makes every write fail, even for root.
    QVERIFY(QDir().mkpath(path));

    QSignalSpy failedChanged(&settings, &Settings::saveFailedChanged);
    LogCapture log;
    // The value is kept in memory although it could not be saved.
    settings.setValue(SettingsKeys::triggerMethod, "optionClick");
    QVERIFY(settings.saveFailed());
    QCOMPARE(failedChanged.count(), 1);
    QVERIFY2(log.contains("Settings: ❌ Could not save the settings to " + path), qPrintable(log.lines().join('\n')));
    QCOMPARE(settings.value(SettingsKeys::triggerMethod), QString("optionClick"));
    // saveFailedChanged fires only when the state flips, so a second failing write leaves the
    // count at 1.
    settings.setValue(SettingsKeys::aiProvider, "openai"); // still failing: said once
    QCOMPARE(failedChanged.count(), 1);

    QVERIFY(QDir(path).removeRecursively());
    // The first write that succeeds saves everything set meanwhile: all three values are in the
    // file, and the signal fires a second time for the recovery.
    settings.setValue(SettingsKeys::cefrUserLevelRaw, "c1");
    QVERIFY(!settings.saveFailed());
    QCOMPARE(failedChanged.count(), 2);
    QVERIFY(log.contains("Settings: ✅ Settings saved again"));
    QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value("triggerMethod").toString(), QString("optionClick"));
    QCOMPARE(file.value("aiProvider").toString(), QString("openai"));
    QCOMPARE(file.value("cefrUserLevelRaw").toString(), QString("c1"));

    // Each string key written above is removed again so later tests read defaults.
    for (const SettingKey<QString>& key : {SettingsKeys::triggerMethod, SettingsKeys::aiProvider, SettingsKeys::cefrUserLevelRaw}) {
        settings.remove(key);
    }
}

void TestSettings::privateFilesNarrowWhatOthersCouldRead_data()
{
    // Chooses ensureFolder or ensureFile for the row.
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("before"); // -1: nothing there yet
    QTest::addColumn<int>("after");
    // Narrowing only clears group and other bits: 0755 becomes 0700, 0640 becomes 0600, and 0500
    // or 0400 stay as they are because no bits are ever added.
    QTest::newRow("new folder") << true << -1 << 0700;
    QTest::newRow("folder for all to read") << true << 0755 << 0700;
    QTest::newRow("folder for all") << true << 0777 << 0700;
    QTest::newRow("folder of the group") << true << 0750 << 0700;
    QTest::newRow("folder narrower kept") << true << 0500 << 0500;
    QTest::newRow("new file") << false << -1 << 0600;
    QTest::newRow("file for all to read") << false << 0644 << 0600;
    QTest::newRow("file for all") << false << 0666 << 0600;
    QTest::newRow("file of the group") << false << 0640 << 0600;
    QTest::newRow("file narrower kept") << false << 0400 << 0400;
}

void TestSettings::privateFilesNarrowWhatOthersCouldRead()
{
    QFETCH(bool, folder);
    QFETCH(int, before);
    QFETCH(int, after);
    QTemporaryDir dir;
    // The item sits below two folders that do not exist yet, so ensureFolder must also make the
    // parents.
    const QString path = dir.filePath("missing/parent/item");
    if (!folder) {
        // ensureFile is given only the file, so the test makes the file's folder itself.
        QVERIFY(QDir().mkpath(QFileInfo(path).path())); // a file's folder is made by its owner
    }
    if (before >= 0) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Set after creation so the row starts from exactly its before mode, whatever the umask
        // made.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(before)) == 0);
    }
    // A wide umask must not widen what is made.
    const mode_t mask = ::umask(0);
    const bool ok = folder ? PrivateFiles::ensureFolder(path) : PrivateFiles::ensureFile(path);
    ::umask(mask);
    QVERIFY(ok);
    QCOMPARE(modeOf(path), after);
    if (folder && before < 0) {
        // Checks the immediate parent made for the new folder; it gets 0700 as well.
        QCOMPARE(modeOf(QFileInfo(path).path()), 0700); // the parents it made
    }
    // A link is never followed, so what it points at keeps its mode.
    const QString target = dir.filePath("target");
    QFile targetFile(target);
    QVERIFY(targetFile.open(QIODevice::WriteOnly));
    targetFile.close();
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    QVERIFY(QFile::link(target, dir.filePath("link")));
    // The link itself is narrowed, and modeOf uses lstat, so reading the target shows whether it
    // was touched.
    PrivateFiles::narrow(dir.filePath("link"));
    QCOMPARE(modeOf(target), 0644);
}

// The settings file and the app's folders, as the app makes them.
void TestSettings::appFilesAreTheUsersAlone()
{
    // Writing and then removing a key makes Settings write its file, so the file exists to be
    // checked.
    Settings::shared().setValue(SettingsKeys::debugLogging, false);
    Settings::shared().remove(SettingsKeys::debugLogging);
    // The file gets 0600 and its folder 0700, the same modes PrivateFiles gives to new items.
    QCOMPARE(modeOf(Settings::shared().filePath()), 0600);
    QCOMPARE(modeOf(QFileInfo(Settings::shared().filePath()).path()), 0700);
    QCOMPARE(modeOf(AppPaths::applicationSupportDir()), 0700);
    QCOMPARE(modeOf(AppPaths::cachesDir()), 0700);
    // An app folder someone widened is narrowed on its next use.
    QVERIFY(::chmod(QFile::encodeName(AppPaths::cachesDir()).constData(), 0755) == 0);
    // Asking for the cache path again is the next use: from 0755 it must come back to 0700.
    QCOMPARE(modeOf(AppPaths::cachesDir()), 0700);
}

QUILLOMARCH_TEST_MAIN(TestSettings)
#include "TestSettings.moc"
