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
    entry.id = QUuid::fromString(r.requiredString("id"));
    if (r.failed()) {
        return Decoded<WordEntry>::failure(r.error());
    }
    if (entry.id.isNull()) {
        return Decoded<WordEntry>::failure(QStringLiteral("not the id of a row at 'id'"));
    }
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
