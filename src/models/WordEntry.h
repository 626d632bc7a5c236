#pragma once

#include "models/JournalDraft.h"
#include "utilities/Decoded.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

class JsonWriter;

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

    // The entry as members of a JSON object, in field order: "id" (idText()),
    // "word", "definition", "partOfSpeech", "example", "date" (milliseconds
    // since 1970, every digit), "notes", and "source" when there is one. The
    // journal keeps the changes that wait for its file so.
    void writeMembers(JsonWriter& writer) const;
    // "id" alone: what a change that only names its row needs.
    void writeIdMember(JsonWriter& writer) const;
    // The members writeMembers() writes: all but "source" are required, the
    // id must name a row (not the nil id) and the date is a number. A
    // "source" that is there reads as its text, or as empty when it is no
    // text: kept files have always read it so.
    static Decoded<WordEntry> fromJsonObject(const QJsonObject& object);
    // An entry of which only the row is known, from "id" alone.
    static Decoded<WordEntry> idFromJsonObject(const QJsonObject& object);

    // The text form of ids in the journal's files: upper-case, no braces.
    static QString idText(const QUuid& id);
};
