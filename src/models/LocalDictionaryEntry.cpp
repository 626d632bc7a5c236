/*
 * Reads and writes the local dictionary's entries as a JSON array. arrayFromJson parses the text
 * and reads each element through readEntry. arrayToJson writes every entry with the same member
 * names, leaving out phonetic and example when they have no value, so written entries read back.
 */
#include "models/LocalDictionaryEntry.h"

#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"

namespace {
// word, partOfSpeech and definition are required, phonetic and example optional; an element that
// is no object fails with its path.
Decoded<LocalDictionaryEntry> readEntry(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        return Decoded<LocalDictionaryEntry>::failure(JsonReader::objectTypeError(path));
    }
    JsonReader r(value.toObject(), path);
    LocalDictionaryEntry e;
    e.word = r.requiredString("word");
    e.phonetic = r.optionalString("phonetic");
    e.partOfSpeech = r.requiredString("partOfSpeech");
    e.definition = r.requiredString("definition");
    e.example = r.optionalString("example");
    if (r.failed()) {
        return Decoded<LocalDictionaryEntry>::failure(r.error());
    }
    return e;
}
} // namespace

Decoded<std::vector<LocalDictionaryEntry>> LocalDictionaryEntry::arrayFromJson(const QByteArray& text)
{
    Decoded<QJsonValue> parsed = JsonReader::parse(text);
    if (!parsed.ok()) {
        return Decoded<std::vector<LocalDictionaryEntry>>::failure(parsed.error());
    }
    // The root is named "$" so an error points at the entry that failed.
    return JsonReader::array<LocalDictionaryEntry>(parsed.value(), QStringLiteral("$"), readEntry);
}

// Entries are written in vector order; an empty vector gives an empty array.
QByteArray LocalDictionaryEntry::arrayToJson(const std::vector<LocalDictionaryEntry>& entries)
{
    JsonWriter w;
    w.beginArray();
    for (const LocalDictionaryEntry& e : entries) {
        w.beginObject()
            .member("word", e.word)
            .optionalMember("phonetic", e.phonetic)
            .member("partOfSpeech", e.partOfSpeech)
            .member("definition", e.definition)
            .optionalMember("example", e.example)
            .endObject();
    }
    w.endArray();
    return w.data();
}
