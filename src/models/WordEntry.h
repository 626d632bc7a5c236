#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One saved journal word. Two entries are the same row exactly when their ids match.
struct WordEntry
{
    QUuid id;
    QString word;
    QString definition;
    QString partOfSpeech;
    QString example;
    QDateTime dateLookedUp;
    QString notes;
    std::optional<QString> source;

    // A fresh entry: new random id, created now.
    static WordEntry make(const QString& word, const QString& definition, const QString& partOfSpeech,
                          const QString& example, const QString& notes, std::optional<QString> source);
};
