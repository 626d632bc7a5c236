#include "utilities/Settings.h"

#include "utilities/Log.h"
#include "utilities/PrivateFiles.h"
#include "utilities/WebAddress.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>

Settings& Settings::shared()
{
    static Settings* instance = new Settings();
    return *instance;
}

Settings::Settings()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Quillomarch/Quillomarch.conf");
    // Made here, owner-only: the settings file keeps the mode of the file it
    // replaces, and would otherwise be created with the umask's.
    if (PrivateFiles::ensureFolder(QFileInfo(path).path())) {
        PrivateFiles::ensureFile(path);
    }
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (QCoreApplication::instance()) {
        moveToThread(QCoreApplication::instance()->thread());
    }
}

QString Settings::filePath() const
{
    QMutexLocker locker(&m_mutex);
    return m_settings->fileName();
}

bool Settings::saveFailed() const
{
    QMutexLocker locker(&m_mutex);
    return m_saveFailed;
}

bool Settings::syncLocked()
{
    if (m_saveFailed) {
        // A QSettings keeps the first error it met for good; a fresh one on
        // the same file tells whether this write got through. It is made
        // before the old one goes, so the values not yet saved, which live
        // in the file's shared cache, come along.
        auto fresh = std::make_unique<QSettings>(m_settings->fileName(), QSettings::IniFormat);
        m_settings = std::move(fresh);
    }
    // A file removed since the start is made again owner-only before the
    // settings are written into it.
    PrivateFiles::ensureFile(m_settings->fileName());
    m_settings->sync();
    const bool failed = m_settings->status() != QSettings::NoError;
    if (failed == m_saveFailed) {
        return false;
    }
    m_saveFailed = failed;
    return true;
}

void Settings::reportSave(bool failed)
{
    if (failed) {
        Log::line(QStringLiteral("Settings: ❌ Could not save the settings to ") + filePath());
    } else {
        Log::line(QStringLiteral("Settings: ✅ Settings saved again"));
    }
    emitOnMainThread([this] { emit saveFailedChanged(); });
}

bool Settings::containsName(const char* name) const
{
    QMutexLocker locker(&m_mutex);
    return m_settings->contains(QString::fromLatin1(name));
}

QVariant Settings::storedValue(const char* name) const
{
    QMutexLocker locker(&m_mutex);
    return m_settings->value(QString::fromLatin1(name));
}

QStringList Settings::toStringList(const QVariant& stored)
{
    // INI stores a one-element list as a plain string.
    if (stored.typeId() == QMetaType::QString) {
        const QString s = stored.toString();
        return s.isEmpty() ? QStringList() : QStringList{s};
    }
    return stored.toStringList();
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
} // namespace

QUrl Settings::baseUrl(const AddressKey& key) const
{
    const QString stored = value(key);
    const QUrl url = withoutTrailingSlash(stored);
    if (isWebAddress(url)) {
        return url;
    }
    const QString fallback = key.defaultValue();
    {
        // Read on every request: one line per refused value is enough.
        QMutexLocker locker(&m_refusedMutex);
        const QString name = QString::fromLatin1(key.name);
        const QString seen = name + QLatin1Char('\n') + stored;
        if (!m_refused.contains(seen)) {
            m_refused.insert(seen);
            // The scheme only: the value may be long, or carry a password.
            const QString scheme = url.scheme().isEmpty() ? QStringLiteral("none") : url.scheme();
            Log::line(
                QStringLiteral("Settings: ⚠️ %1 is not an http or https address (scheme: %2); using %3")
                    .arg(name, scheme, fallback));
        }
    }
    return withoutTrailingSlash(fallback);
}

void Settings::write(const char* name, const QVariant& value)
{
    const QString key = QString::fromLatin1(name);
    bool saveChanged = false;
    bool failed = false;
    {
        QMutexLocker locker(&m_mutex);
        m_settings->setValue(key, value);
        saveChanged = syncLocked();
        failed = m_saveFailed;
    }
    // Said outside the lock: whoever hears it may read the settings.
    if (saveChanged) {
        reportSave(failed);
    }
    notify(key);
}

void Settings::removeName(const char* name)
{
    const QString key = QString::fromLatin1(name);
    bool saveChanged = false;
    bool failed = false;
    {
        QMutexLocker locker(&m_mutex);
        m_settings->remove(key);
        saveChanged = syncLocked();
        failed = m_saveFailed;
    }
    // Said outside the lock: whoever hears it may read the settings.
    if (saveChanged) {
        reportSave(failed);
    }
    notify(key);
}

void Settings::notify(const QString& key)
{
    emitOnMainThread([this, key] { emit changed(key); });
}

void Settings::emitOnMainThread(const std::function<void()>& emitter)
{
    if (QThread::currentThread() == thread()) {
        emitter();
    } else {
        QMetaObject::invokeMethod(this, emitter, Qt::QueuedConnection);
    }
}
