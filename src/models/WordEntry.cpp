#include "models/WordEntry.h"

#include "utilities/Clock.h"
#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"

#include <cmath>

namespace {
// The furthest a date reaches from 1970 either way in JSON and JavaScript
// dates (100 million days), well inside what QDateTime holds.
constexpr double latestDateMs = 8.64e15;
} // namespace

WordEntry WordEntry::make(const QString& word, const QString& definition, const QString& partOfSpeech,
                          const QString& example, const QString& notes, std::optional<QString> source)
{
    return WordEntry{QUuid::createUuid(), word,  definition, partOfSpeech, example, Clock::shared().now(),
                     notes,               std::move(source)};
}

WordEntry WordEntry::fromDraft(const JournalDraft& draft)
{
    WordEntry entry;
    entry.id = QUuid::createUuid();
    entry.word = draft.word;
    entry.definition = draft.definition;
    entry.partOfSpeech = draft.partOfSpeech;
    entry.example = draft.example;
    entry.dateLookedUp = Clock::shared().now();
    entry.notes = draft.notes;
    entry.source = draft.source;
    return entry;
}

void WordEntry::writeMembers(JsonWriter& writer) const
{
    writeIdMember(writer);
    writer.member("word", word)
        .member("definition", definition)
        .member("partOfSpeech", partOfSpeech)
        .member("example", example)
        .key("date")
        .integer(dateLookedUp.toMSecsSinceEpoch())
        .member("notes", notes)
        .optionalMember("source", source);
}

void WordEntry::writeIdMember(JsonWriter& writer) const
{
    writer.member("id", idText(id));
}

Decoded<WordEntry> WordEntry::idFromJsonObject(const QJsonObject& object)
{
    JsonReader r(object);
    WordEntry entry;
    const QString idText = r.requiredString("id");
    if (r.failed()) {
        return Decoded<WordEntry>::failure(r.error());
    }
    // Read by the rule the journal's load reads its rows by: a row the load
    // lists can be kept, and what is kept reads back.
    const std::optional<QUuid> id = idFromText(idText);
    if (!id) {
        return Decoded<WordEntry>::failure(QStringLiteral("not the id of a row at 'id'"));
    }
    entry.id = *id;
    return entry;
}

Decoded<WordEntry> WordEntry::fromJsonObject(const QJsonObject& object)
{
    Decoded<WordEntry> named = idFromJsonObject(object);
    if (!named.ok()) {
        return named;
    }
    WordEntry entry = std::move(named).value();
    JsonReader r(object);
    entry.word = r.requiredString("word");
    entry.definition = r.requiredString("definition");
    entry.partOfSpeech = r.requiredString("partOfSpeech");
    entry.example = r.requiredString("example");
    const double ms = r.requiredNumber("date");
    entry.notes = r.requiredString("notes");
    if (r.failed()) {
        return Decoded<WordEntry>::failure(r.error());
    }
    // A kept file is ours, but damage or another writer could leave any number
    // here; one past the range dates keep is no row the app wrote.
    if (!(std::abs(ms) <= latestDateMs)) {
        return Decoded<WordEntry>::failure(QStringLiteral("a date out of range at 'date'"));
    }
    entry.dateLookedUp = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
    if (object.contains(QLatin1String("source"))) {
        entry.source = object.value(QLatin1String("source")).toString();
    }
    return entry;
}

QString WordEntry::idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> WordEntry::idFromText(const QString& text)
{
    const QUuid id = QUuid::fromString(text);
    if (!id.isNull()) {
        return id;
    }
    // QUuid reads text that names no id as the nil id as well.
    static const QString nil = QUuid().toString(QUuid::WithoutBraces);
    const QStringView bare(text);
    const QStringView inner = bare.startsWith(QLatin1Char('{')) && bare.endsWith(QLatin1Char('}'))
                                  ? bare.sliced(1, bare.size() - 2)
                                  : bare;
    if (inner.compare(nil, Qt::CaseInsensitive) == 0) {
        return id;
    }
    return std::nullopt;
}

void WordEntry::takeFields(Fields fields, const WordEntry& from)
{
    if (fields & Field::word) {
        word = from.word;
    }
    if (fields & Field::definition) {
        definition = from.definition;
    }
    if (fields & Field::partOfSpeech) {
        partOfSpeech = from.partOfSpeech;
    }
    if (fields & Field::example) {
        example = from.example;
    }
    if (fields & Field::notes) {
        notes = from.notes;
    }
    if (fields & Field::source) {
        source = from.source;
    }
}
