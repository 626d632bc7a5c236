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
#include <optional>
#include <type_traits>

// How a key's default is written in the table: literal types only, so the
// table is built at compile time. A text key's default is a literal (none: the
// empty text); a list key's default is always the empty list.
template <typename T>
struct SettingDefault
{
    using Type = T;
};
template <>
struct SettingDefault<QString>
{
    using Type = const char*;
};
template <>
struct SettingDefault<QStringList>
{
    using Type = std::nullptr_t;
};

// One setting: its name in the settings file, the type a read gives and the
// default an absent (or, for an optional number, unreadable) value reads as.
// The name is what users' files hold: renaming it needs a migration.
template <typename T>
struct SettingKey
{
    using Value = T;
    const char* name;
    typename SettingDefault<T>::Type fallback{};

    T defaultValue() const
    {
        if constexpr (std::is_same_v<T, QString>) {
            return fallback ? QString::fromUtf8(fallback) : QString();
        } else if constexpr (std::is_same_v<T, QStringList>) {
            return {};
        } else {
            return fallback;
        }
    }
};

// A service's base address, stored as text: read whole with value(), or
// checked with Settings::baseUrl().
struct AddressKey : SettingKey<QString>
{
};

// Every setting, one table: stored name, type and default.
namespace SettingsKeys {
// Onboarding and gestures
inline constexpr SettingKey<bool> hasCompletedWelcome{"hasCompletedWelcome", false};
inline constexpr SettingKey<QString> triggerMethod{"triggerMethod", "autoSelect"};
// Updates
inline constexpr SettingKey<bool> automaticallyChecksForUpdates{"automaticallyChecksForUpdates", true};
// Dictionary
inline constexpr SettingKey<QStringList> recentLookupsRemoved{"recentLookupsRemoved"};
// AI
inline constexpr SettingKey<bool> aiInsightsEnabled{"aiInsightsEnabled", false};
inline constexpr SettingKey<QString> aiProvider{"aiProvider", "gemini"};
inline constexpr SettingKey<QStringList> dismissedRecommendationWords{"dismissedRecommendationWords"};
// Seconds since the epoch at the start of the day the words were dismissed;
// no day when absent or not a number.
inline constexpr SettingKey<std::optional<double>> dismissedWOTDCalendarDay{"dismissedWOTDCalendarDay"};
inline constexpr SettingKey<QStringList> dismissedWOTDWordsForDay{"dismissedWOTDWordsForDay"};
// Watch
inline constexpr SettingKey<QString> cefrUserLevelRaw{"cefrUserLevelRaw", "b1"};
// No stored place yet: a negative centre means the default spot.
inline constexpr SettingKey<double> watchAutoPopupNormCenterX{"watchAutoPopupNormCenterX", -1.0};
inline constexpr SettingKey<double> watchAutoPopupNormCenterY{"watchAutoPopupNormCenterY", -1.0};
inline constexpr SettingKey<bool> watchAutoPopupsInFullscreen{"watchAutoPopupsInFullscreen", true};

// Service addresses: scheme, host, optional port and path prefix.
inline constexpr AddressKey freeDictionaryBaseURL{{"freeDictionaryBaseURL", "https://api.dictionaryapi.dev"}};
inline constexpr AddressKey wiktionaryBaseURL{{"wiktionaryBaseURL", "https://en.wiktionary.org"}};
inline constexpr AddressKey ttsBaseURL{{"ttsBaseURL", "https://translate.google.com"}};
inline constexpr AddressKey openAIBaseURL{{"openAIBaseURL", "https://api.openai.com"}};
inline constexpr AddressKey deepSeekBaseURL{{"deepSeekBaseURL", "https://api.deepseek.com"}};
inline constexpr AddressKey geminiBaseURL{{"geminiBaseURL", "https://generativelanguage.googleapis.com"}};
inline constexpr SettingKey<QString> openAIKeyPageHost{"openAIKeyPageHost", "platform.openai.com"};
inline constexpr SettingKey<QString> geminiKeyPageHost{"geminiKeyPageHost", "aistudio.google.com"};
inline constexpr SettingKey<QString> deepSeekKeyPageHost{"deepSeekKeyPageHost", "platform.deepseek.com"};
inline constexpr AddressKey unsplashAPIBaseURL{{"unsplashAPIBaseURL", "https://api.unsplash.com"}};
inline constexpr AddressKey unsplashWebBaseURL{{"unsplashWebBaseURL", "https://unsplash.com"}};
inline constexpr AddressKey wikipediaAPIBaseURL{{"wikipediaAPIBaseURL", "https://en.wikipedia.org"}};
inline constexpr SettingKey<QString> unsplashAccessKey{"unsplashAccessKey"};
inline constexpr AddressKey videoSiteBaseURL{{"videoSiteBaseURL", "https://www.youtube.com"}};
inline constexpr SettingKey<QString> videoSiteDomain{"videoSiteDomain", "youtube.com"};
inline constexpr SettingKey<QString> videoShortLinkHost{"videoShortLinkHost", "youtu.be"};

// Platform
inline constexpr SettingKey<QString> audioPlayerCommand{"audioPlayerCommand", "mpg123 -q"};
inline constexpr SettingKey<QString> resourceDir{"resourceDir"};
inline constexpr SettingKey<bool> debugLogging{"debugLogging", false};
} // namespace SettingsKeys

// The user defaults: an INI file at $XDG_CONFIG_HOME/Quillomarch/Quillomarch.conf.
// Every write emits changed() with the key's stored name, on the main thread,
// so several views can react to one change. Reads and writes are safe from any thread.
class Settings : public QObject
{
    Q_OBJECT

public:
    static Settings& shared();

    // The key's stored value, or its default when absent.
    template <typename T>
    T value(const SettingKey<T>& key) const
    {
        const QVariant stored = storedValue(key.name);
        if constexpr (std::is_same_v<T, std::optional<double>>) {
            // The INI file gives the number back as text.
            bool ok = false;
            const double number = stored.toDouble(&ok);
            return stored.isValid() && ok ? T(number) : key.defaultValue();
        } else if (!stored.isValid()) {
            return key.defaultValue();
        } else if constexpr (std::is_same_v<T, QStringList>) {
            return toStringList(stored);
        } else {
            return stored.value<T>();
        }
    }
    // A base address setting, without a trailing slash, so fixed paths append
    // cleanly. Only an http or https address with a host is used; any other
    // value is refused with a log line (once per value) and the default used.
    QUrl baseUrl(const AddressKey& key) const;

    template <typename T>
    bool contains(const SettingKey<T>& key) const
    {
        return containsName(key.name);
    }

    // The type comes from the key alone, so a value of another type is refused
    // by the compiler.
    template <typename T>
    void setValue(const SettingKey<T>& key, const std::type_identity_t<T>& value)
    {
        if constexpr (std::is_same_v<T, std::optional<double>>) {
            if (!value) {
                removeName(key.name);
                return;
            }
            write(key.name, *value);
        } else {
            write(key.name, QVariant::fromValue(value));
        }
    }
    template <typename T>
    void remove(const SettingKey<T>& key)
    {
        removeName(key.name);
    }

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
    // Invalid when the file holds no value for the name.
    QVariant storedValue(const char* name) const;
    static QStringList toStringList(const QVariant& stored);
    bool containsName(const char* name) const;
    void write(const char* name, const QVariant& value);
    void removeName(const char* name);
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
