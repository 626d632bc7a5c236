#pragma once

#include "models/JournalDraft.h"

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
    // A fresh entry from what an add button handed on, its fields as they
    // stand (the source too, empty or not).
    static WordEntry fromDraft(const JournalDraft& draft);
};
