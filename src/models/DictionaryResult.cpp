/*
 * Decodes, encodes and size-checks dictionary lookups. A result object is read top down through
 * readMeaning, readDefinition and readPhonetic, each given the path of the value it reads so an
 * error names where it failed. The write side mirrors this with writeMeaning and writeDefinition,
 * and writeMembers lets the cache write its own key first. isWithinLimits walks the same tree with
 * the counted helpers. It fails on any one text that is too long, on all texts together being too
 * long, or on too many definitions or meanings.
 */
#include "models/DictionaryResult.h"

#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"

#include <QJsonObject>

namespace {
// Both members are read as optional.
Decoded<Phonetic> readPhonetic(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        return Decoded<Phonetic>::failure(JsonReader::objectTypeError(path));
    }
    JsonReader r(value.toObject(), path);
    Phonetic p{r.optionalString("text"), r.optionalString("audio")};
    if (r.failed()) {
        return Decoded<Phonetic>::failure(r.error());
    }
    return p;
}

// Only the definition text is required; the example and both word lists may be absent.
Decoded<Definition> readDefinition(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        return Decoded<Definition>::failure(JsonReader::objectTypeError(path));
    }
    JsonReader r(value.toObject(), path);
    Definition d;
    d.definition = r.requiredString("definition");
    d.example = r.optionalString("example");
    d.synonyms = r.optionalStringList("synonyms");
    d.antonyms = r.optionalStringList("antonyms");
    if (r.failed()) {
        return Decoded<Definition>::failure(r.error());
    }
    return d;
}

// partOfSpeech and the definitions array are required; a definition that fails to read fails the
// whole meaning.
Decoded<Meaning> readMeaning(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        return Decoded<Meaning>::failure(JsonReader::objectTypeError(path));
    }
    JsonReader r(value.toObject(), path);
    Meaning m;
    m.partOfSpeech = r.requiredString("partOfSpeech");
    m.definitions = r.requiredArray<Definition>("definitions", readDefinition);
    m.synonyms = r.optionalStringList("synonyms");
    m.antonyms = r.optionalStringList("antonyms");
    if (r.failed()) {
        return Decoded<Meaning>::failure(r.error());
    }
    return m;
}

// Optional members are written only when they hold a value, matching what readDefinition accepts.
void writeDefinition(JsonWriter& w, const Definition& d)
{
    w.beginObject()
        .member("definition", d.definition)
        .optionalMember("example", d.example)
        .optionalMember("synonyms", d.synonyms)
        .optionalMember("antonyms", d.antonyms)
        .endObject();
}

void writeMeaning(JsonWriter& w, const Meaning& m)
{
    // The definitions array is always written, even when empty, because readMeaning requires it.
    w.beginObject().member("partOfSpeech", m.partOfSpeech).key("definitions").beginArray();
    for (const Definition& d : m.definitions) {
        writeDefinition(w, d);
    }
    w.endArray().optionalMember("synonyms", m.synonyms).optionalMember("antonyms", m.antonyms).endObject();
}
} // namespace

// path goes to the reader so its errors say where in the document this result sits; a single
// cached result uses the empty default.
Decoded<DictionaryResult> DictionaryResult::fromJsonValue(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        return Decoded<DictionaryResult>::failure(JsonReader::objectTypeError(path));
    }
    JsonReader r(value.toObject(), path);
    DictionaryResult result;
    result.word = r.requiredString("word");
    result.phonetic = r.optionalString("phonetic");
    result.phonetics = r.optionalArray<Phonetic>("phonetics", readPhonetic);
    // meanings is required; phonetics and sourceUrls may be absent, and an absent member is kept
    // apart from an empty one.
    result.meanings = r.requiredArray<Meaning>("meanings", readMeaning);
    result.sourceUrls = r.optionalStringList("sourceUrls");
    if (r.failed()) {
        return Decoded<DictionaryResult>::failure(r.error());
    }
    return result;
}

// For one result on its own, as a cache file holds it.
Decoded<DictionaryResult> DictionaryResult::fromJson(const QByteArray& text)
{
    Decoded<QJsonValue> parsed = JsonReader::parse(text);
    if (!parsed.ok()) {
        return Decoded<DictionaryResult>::failure(parsed.error());
    }
    return fromJsonValue(parsed.value());
}

// The service's array is read with "$" as its root path, so an error points at the element that
// failed.
Decoded<std::vector<DictionaryResult>> DictionaryResult::arrayFromJson(const QByteArray& text)
{
    Decoded<QJsonValue> parsed = JsonReader::parse(text);
    if (!parsed.ok()) {
        return Decoded<std::vector<DictionaryResult>>::failure(parsed.error());
    }
    return JsonReader::array<DictionaryResult>(parsed.value(), QStringLiteral("$"),
                                               [](const QJsonValue& v, const QString& p) {
                                                   return DictionaryResult::fromJsonValue(v, p);
                                               });
}

QByteArray DictionaryResult::toJson() const
{
    JsonWriter w;
    w.beginObject();
    writeMembers(w);
    w.endObject();
    return w.data();
}

// Members follow field order. phonetics is left out when absent but written as an empty array when
// present and empty; meanings is always written.
void DictionaryResult::writeMembers(JsonWriter& w) const
{
    w.member("word", word).optionalMember("phonetic", phonetic);
    if (phonetics) {
        w.key("phonetics").beginArray();
        for (const Phonetic& p : *phonetics) {
            w.beginObject().optionalMember("text", p.text).optionalMember("audio", p.audio).endObject();
        }
        w.endArray();
    }
    w.key("meanings").beginArray();
    for (const Meaning& m : meanings) {
        writeMeaning(w, m);
    }
    w.endArray().optionalMember("sourceUrls", sourceUrls);
}

namespace {
// Adds the text's length to the total; false when the text alone is too long.
bool counted(const QString& text, qsizetype& total)
{
    // The length is added before the check, but a caller stops at the first false, so the total
    // stops mattering then.
    total += text.size();
    return text.size() <= DictionaryResult::maxTextLength;
}

// An absent text adds nothing and fits.
bool counted(const std::optional<QString>& text, qsizetype& total)
{
    return !text || counted(*text, total);
}

// An absent list adds nothing and fits.
bool counted(const std::optional<QStringList>& list, qsizetype& total)
{
    if (!list) {
        return true;
    }
    // Stops at the first entry over the limit; the entries before it are already in the total.
    for (const QString& text : *list) {
        if (!counted(text, total)) {
            return false;
        }
    }
    return true;
}
} // namespace

// The per-text limit is checked during the walk, the total and the counts only at the end. So 20
// definitions of 4,500 characters each pass every counted call, but their 90,000 together is over
// the 80,000 total and fails here.
bool DictionaryResult::isWithinLimits() const
{
    qsizetype total = 0;
    qsizetype definitions = 0;
    if (!counted(word, total) || !counted(phonetic, total) || !counted(sourceUrls, total)) {
        return false;
    }
    if (phonetics) {
        for (const Phonetic& p : *phonetics) {
            if (!counted(p.text, total) || !counted(p.audio, total)) {
                return false;
            }
        }
    }
    for (const Meaning& meaning : meanings) {
        if (!counted(meaning.partOfSpeech, total) || !counted(meaning.synonyms, total) ||
            !counted(meaning.antonyms, total)) {
            return false;
        }
        for (const Definition& d : meaning.definitions) {
            if (!counted(d.definition, total) || !counted(d.example, total) || !counted(d.synonyms, total) ||
                !counted(d.antonyms, total)) {
                return false;
            }
        }
        // Definitions are summed over all meanings: 3 meanings of 100 definitions each give 300,
        // over the limit of 250.
        definitions += qsizetype(meaning.definitions.size());
    }
    // The number of meanings is held to the same limit as the definitions.
    return total <= maxTotalLength && definitions <= maxDefinitions &&
           qsizetype(meanings.size()) <= maxDefinitions;
}
