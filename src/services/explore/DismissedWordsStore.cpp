#include "services/explore/DismissedWordsStore.h"

#include "utilities/Settings.h"
#include "utilities/TextTrim.h"

#include <QStringList>

#include <algorithm>

DismissedWordsStore::DismissedWordsStore(QObject* parent) : QObject(parent)
{
    load();
}

void DismissedWordsStore::load()
{
    const QStringList stored = Settings::shared().value(SettingsKeys::dismissedRecommendationWords);
    for (const QString& word : stored) {
        m_words.insert(word.toLower());
    }
}

void DismissedWordsStore::add(const QString& word)
{
    const QString cleaned = TextTrim::spacesAndTabs(word).toLower();
    if (cleaned.isEmpty()) {
        return;
    }
    const bool isNew = !m_words.contains(cleaned);
    m_words.insert(cleaned);
    QStringList list(m_words.begin(), m_words.end());
    // Sorted only so the settings file does not reorder itself on every write.
    std::sort(list.begin(), list.end());
    Settings::shared().setValue(SettingsKeys::dismissedRecommendationWords, list);
    if (isNew) {
        emit wordsChanged();
    }
}
