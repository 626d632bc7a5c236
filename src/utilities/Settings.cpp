#include "utilities/Settings.h"

#include "utilities/Log.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThread>

namespace {
const QHash<QString, QVariant>& defaults()
{
    using namespace SettingsKeys;
    static const QHash<QString, QVariant> table = {
        {hasCompletedWelcome, false},
        {triggerMethod, QStringLiteral("autoSelect")},
        {automaticallyChecksForUpdates, true},
        {recentLookupsRemoved, QStringList()},
        {aiInsightsEnabled, false},
        {aiProvider, QStringLiteral("gemini")},
        {dismissedRecommendationWords, QStringList()},
        {dismissedWOTDWordsForDay, QStringList()},
        {cefrUserLevelRaw, QStringLiteral("b1")},
        {watchAutoPopupsInFullscreen, true},
        // No stored place yet: a negative centre means the default spot.
        {watchAutoPopupNormCenterX, -1.0},
        {watchAutoPopupNormCenterY, -1.0},

        {freeDictionaryBaseURL, QStringLiteral("https://api.dictionaryapi.dev")},
        {wiktionaryBaseURL, QStringLiteral("https://en.wiktionary.org")},
        {ttsBaseURL, QStringLiteral("https://translate.google.com")},
        {openAIBaseURL, QStringLiteral("https://api.openai.com")},
        {deepSeekBaseURL, QStringLiteral("https://api.deepseek.com")},
        {geminiBaseURL, QStringLiteral("https://generativelanguage.googleapis.com")},
        {openAIKeyPageHost, QStringLiteral("platform.openai.com")},
        {geminiKeyPageHost, QStringLiteral("aistudio.google.com")},
        {deepSeekKeyPageHost, QStringLiteral("platform.deepseek.com")},
        {unsplashAPIBaseURL, QStringLiteral("https://api.unsplash.com")},
        {unsplashWebBaseURL, QStringLiteral("https://unsplash.com")},
        {wikipediaAPIBaseURL, QStringLiteral("https://en.wikipedia.org")},
        {unsplashAccessKey, QString()},
        {videoSiteBaseURL, QStringLiteral("https://www.youtube.com")},
        {videoSiteDomain, QStringLiteral("youtube.com")},
        {videoShortLinkHost, QStringLiteral("youtu.be")},

        {audioPlayerCommand, QStringLiteral("mpg123 -q")},
        {resourceDir, QString()},
        {debugLogging, false},
    };
    return table;
}
} // namespace

Settings& Settings::shared()
{
    static Settings* instance = new Settings();
    return *instance;
}

Settings::Settings()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Quillomarch/Quillomarch.conf");
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (QCoreApplication::instance()) {
        moveToThread(QCoreApplication::instance()->thread());
    }
}

QString Settings::filePath() const
{
    return m_settings->fileName();
}

QVariant Settings::defaultValue(const QString& key) const
{
    return defaults().value(key);
}

bool Settings::contains(const QString& key) const
{
    return m_settings->contains(key);
}

QVariant Settings::value(const QString& key) const
{
    return m_settings->value(key, defaultValue(key));
}

bool Settings::boolValue(const QString& key) const
{
    return value(key).toBool();
}

QString Settings::stringValue(const QString& key) const
{
    return value(key).toString();
}

QStringList Settings::stringListValue(const QString& key) const
{
    const QVariant v = value(key);
    // INI stores a one-element list as a plain string.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        return s.isEmpty() ? QStringList() : QStringList{s};
    }
    return v.toStringList();
}

double Settings::doubleValue(const QString& key) const
{
    return value(key).toDouble();
}

int Settings::intValue(const QString& key) const
{
    return value(key).toInt();
}

namespace {
QUrl withoutTrailingSlash(const QString& address)
{
    QString text = address.trimmed();
    while (text.endsWith('/')) {
        text.chop(1);
    }
    return QUrl(text);
}

// Only the web: the network client would also read file: and qrc: addresses,
// and the Watch tab's web view would run javascript: or show a local folder.
bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}
} // namespace

QUrl Settings::baseUrl(const QString& key) const
{
    const QString stored = stringValue(key);
    const QUrl url = withoutTrailingSlash(stored);
    if (isWebAddress(url)) {
        return url;
    }
    const QString fallback = defaultValue(key).toString();
    {
        // Read on every request: one line per refused value is enough.
        QMutexLocker locker(&m_refusedMutex);
        const QString seen = key + QLatin1Char('\n') + stored;
        if (!m_refused.contains(seen)) {
            m_refused.insert(seen);
            // The scheme only: the value may be long, or carry a password.
            const QString scheme = url.scheme().isEmpty() ? QStringLiteral("none") : url.scheme();
            Log::line(
                QStringLiteral("Settings: ⚠️ %1 is not an http or https address (scheme: %2); using %3")
                    .arg(key, scheme, fallback));
        }
    }
    return withoutTrailingSlash(fallback);
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
    notify(key);
}

void Settings::remove(const QString& key)
{
    m_settings->remove(key);
    m_settings->sync();
    notify(key);
}

void Settings::notify(const QString& key)
{
    if (QThread::currentThread() == thread()) {
        emit changed(key);
    } else {
        QMetaObject::invokeMethod(this, [this, key] { emit changed(key); }, Qt::QueuedConnection);
    }
}
