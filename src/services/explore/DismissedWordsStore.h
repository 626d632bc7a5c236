#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Recommended words the user dismissed in Explore, kept for good (the set
// only grows). Members are lower-case. Main thread only.
class DismissedWordsStore : public QObject
{
    Q_OBJECT

public:
    // Reads the stored words once. The app makes one (AppServices); tests
    // make their own to start from given settings.
    explicit DismissedWordsStore(QObject* parent = nullptr);

    const QSet<QString>& words() const { return m_words; }

    // Spaces and tabs trimmed (line breaks stay), lower-cased; an empty
    // result changes nothing. Stores the whole set.
    void add(const QString& word);

signals:
    void wordsChanged();

private:
    void load();

    QSet<QString> m_words;
};
