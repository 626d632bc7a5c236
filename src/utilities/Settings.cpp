#include "utilities/Settings.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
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

QUrl Settings::baseUrl(const QString& key) const
{
    QString text = stringValue(key).trimmed();
    while (text.endsWith('/')) {
        text.chop(1);
    }
    return QUrl(text);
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
