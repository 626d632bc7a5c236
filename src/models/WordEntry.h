#pragma once

#include "models/JournalDraft.h"
#include "utilities/Decoded.h"

#include <QDateTime>
#include <QFlags>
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

    // The fields an edit may change: the id and the date never do.
    enum class Field {
        word = 0x01,
        definition = 0x02,
        partOfSpeech = 0x04,
        example = 0x08,
        notes = 0x10,
        source = 0x20,
    };
    Q_DECLARE_FLAGS(Fields, Field)
    static constexpr Fields textFields = Fields(0x3f);
    // Takes these fields of `from`, leaving the others as they are.
    void takeFields(Fields fields, const WordEntry& from);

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
    // id must name a row (idFromText()) and the date is a number. A
    // "source" that is there reads as its text, or as empty when it is no
    // text: kept files have always read it so.
    static Decoded<WordEntry> fromJsonObject(const QJsonObject& object);
    // An entry of which only the row is known, from "id" alone.
    static Decoded<WordEntry> idFromJsonObject(const QJsonObject& object);

    // The text form of ids in the journal's files: upper-case, no braces.
    static QString idText(const QUuid& id);
    // The id a text of the journal's files names, in any form QUuid reads;
    // the nil id too, which a row of the file may carry. None for other text.
    static std::optional<QUuid> idFromText(const QString& text);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(WordEntry::Fields)
