#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

// Setting keys, one home for every name. Defaults live beside them in
// Settings.cpp, so a getter never needs to know a key's default.
namespace SettingsKeys {
// Onboarding and gestures
inline constexpr const char* hasCompletedWelcome = "hasCompletedWelcome";
inline constexpr const char* triggerMethod = "triggerMethod";
// Updates
inline constexpr const char* automaticallyChecksForUpdates = "automaticallyChecksForUpdates";
// Dictionary
inline constexpr const char* recentLookupsRemoved = "recentLookupsRemoved";
// AI
inline constexpr const char* aiInsightsEnabled = "aiInsightsEnabled";
inline constexpr const char* aiProvider = "aiProvider";
inline constexpr const char* dismissedRecommendationWords = "dismissedRecommendationWords";
inline constexpr const char* dismissedWOTDCalendarDay = "dismissedWOTDCalendarDay";
inline constexpr const char* dismissedWOTDWordsForDay = "dismissedWOTDWordsForDay";
// Watch
inline constexpr const char* cefrUserLevelRaw = "cefrUserLevelRaw";
inline constexpr const char* watchAutoPopupNormCenterX = "watchAutoPopupNormCenterX";
inline constexpr const char* watchAutoPopupNormCenterY = "watchAutoPopupNormCenterY";
inline constexpr const char* watchAutoPopupsInFullscreen = "watchAutoPopupsInFullscreen";

// Service addresses: scheme, host, optional port and path prefix.
inline constexpr const char* freeDictionaryBaseURL = "freeDictionaryBaseURL";
inline constexpr const char* wiktionaryBaseURL = "wiktionaryBaseURL";
inline constexpr const char* ttsBaseURL = "ttsBaseURL";
inline constexpr const char* openAIBaseURL = "openAIBaseURL";
inline constexpr const char* deepSeekBaseURL = "deepSeekBaseURL";
inline constexpr const char* geminiBaseURL = "geminiBaseURL";
inline constexpr const char* openAIKeyPageHost = "openAIKeyPageHost";
inline constexpr const char* geminiKeyPageHost = "geminiKeyPageHost";
inline constexpr const char* deepSeekKeyPageHost = "deepSeekKeyPageHost";
inline constexpr const char* unsplashAPIBaseURL = "unsplashAPIBaseURL";
inline constexpr const char* unsplashWebBaseURL = "unsplashWebBaseURL";
inline constexpr const char* wikipediaAPIBaseURL = "wikipediaAPIBaseURL";
inline constexpr const char* unsplashAccessKey = "unsplashAccessKey";
inline constexpr const char* videoSiteBaseURL = "videoSiteBaseURL";
inline constexpr const char* videoSiteDomain = "videoSiteDomain";
inline constexpr const char* videoShortLinkHost = "videoShortLinkHost";

// Platform
inline constexpr const char* audioPlayerCommand = "audioPlayerCommand";
inline constexpr const char* resourceDir = "resourceDir";
inline constexpr const char* debugLogging = "debugLogging";
} // namespace SettingsKeys

// The user defaults: an INI file at $XDG_CONFIG_HOME/Quillomarch/Quillomarch.conf.
// Every write emits changed(key) on the main thread so several views can react
// to one change. Reads and writes are safe from any thread.
class Settings : public QObject
{
    Q_OBJECT

public:
    static Settings& shared();

    // The key's stored value, or its documented default when absent.
    QVariant value(const QString& key) const;
    bool boolValue(const QString& key) const;
    QString stringValue(const QString& key) const;
    QStringList stringListValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    // A base address setting, without a trailing slash, so fixed paths append
    // cleanly. Only an http or https address with a host is used; any other
    // value is refused with a log line (once per value) and the default used.
    QUrl baseUrl(const QString& key) const;

    bool contains(const QString& key) const;
    QVariant defaultValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    QString filePath() const;

    // True while the last write could not be saved to the file (a read-only
    // file or folder, a full disk): the values hold for this session only.
    // The next write that reaches the file clears it.
    bool saveFailed() const;

signals:
    void changed(const QString& key);
    void saveFailedChanged();

private:
    Settings();
    void notify(const QString& key);
    void emitOnMainThread(const std::function<void()>& emitter);
    // Writes what changed and records whether the file took it; the mutex is
    // held. True when that differs from the write before.
    bool syncLocked();
    void reportSave(bool failed);

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    mutable QMutex m_refusedMutex;
    mutable QSet<QString> m_refused;
    bool m_saveFailed = false;
};
