#pragma once

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The Words of the Day the user dismissed today. The stored day is the start
// of the local day of the last dismissal, in seconds since 1970. It is
// compared with today when the store is made and at each add(): a set loaded
// yesterday stays in memory past midnight until the next dismissal or launch.
// Members are lower-case. Main thread only.
class DismissedWOTDStore : public QObject
{
    Q_OBJECT

public:
    // Keeps the stored words only when they are today's, else removes both
    // keys. The app makes one (AppServices); tests make their own to start
    // from given settings.
    explicit DismissedWOTDStore(QObject* parent = nullptr);

    const QSet<QString>& words() const { return m_words; }

    // White space and line breaks trimmed, lower-cased; an empty result
    // changes nothing. Starts a new set when the stored day is not today,
    // then stores today's start and the set.
    void add(const QString& word);
    // Empties the set and removes both keys.
    void clear();

signals:
    void wordsChanged();

private:
    void load();
    // The local date of the stored day; none when absent or not a number.
    static std::optional<QDate> storedDate();
    static QDate today();

    QSet<QString> m_words;
};
