#include "services/explore/DismissedWOTDStore.h"

#include "utilities/Clock.h"
#include "utilities/Settings.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>

DismissedWOTDStore::DismissedWOTDStore(QObject* parent) : QObject(parent)
{
    load();
}

QDate DismissedWOTDStore::today()
{
    return Clock::shared().now().toLocalTime().date();
}

std::optional<QDate> DismissedWOTDStore::storedDate()
{
    const std::optional<double> seconds = Settings::shared().value(SettingsKeys::dismissedWOTDCalendarDay);
    if (!seconds || !std::isfinite(*seconds)) {
        return std::nullopt;
    }
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(*seconds * 1000.0)));
    if (!at.isValid()) {
        return std::nullopt;
    }
    return at.toLocalTime().date();
}

void DismissedWOTDStore::load()
{
    const std::optional<QDate> day = storedDate();
    if (!day) {
        return;
    }
    if (*day != today()) {
        clear();
        return;
    }
    const QStringList stored = Settings::shared().value(SettingsKeys::dismissedWOTDWordsForDay);
    for (const QString& word : stored) {
        m_words.insert(word.toLower());
    }
}

void DismissedWOTDStore::add(const QString& word)
{
    const QString cleaned = word.trimmed().toLower();
    if (cleaned.isEmpty()) {
        return;
    }
    const QDate now = today();
    const QSet<QString> before = m_words;
    const std::optional<QDate> day = storedDate();
    if (day && *day != now) {
        m_words.clear();
    }
    m_words.insert(cleaned);

    QStringList list(m_words.begin(), m_words.end());
    std::sort(list.begin(), list.end());
    Settings& settings = Settings::shared();
    settings.setValue(SettingsKeys::dismissedWOTDCalendarDay, double(now.startOfDay().toSecsSinceEpoch()));
    settings.setValue(SettingsKeys::dismissedWOTDWordsForDay, list);
    if (m_words != before) {
        emit wordsChanged();
    }
}

void DismissedWOTDStore::clear()
{
    const bool hadWords = !m_words.isEmpty();
    m_words.clear();
    Settings& settings = Settings::shared();
    settings.remove(SettingsKeys::dismissedWOTDCalendarDay);
    settings.remove(SettingsKeys::dismissedWOTDWordsForDay);
    if (hadWords) {
        emit wordsChanged();
    }
}
