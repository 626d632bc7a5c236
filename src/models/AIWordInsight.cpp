/*
 * Decodes, encodes and size-checks one AI word insight. fromJson parses text and insists on an
 * object before handing it to fromJsonObject, which also serves when the insight sits inside a
 * larger cache object. toJson wraps writeMembers in an object of its own, and isWithinLimits tells
 * whether a reply is small enough to show or cache.
 */
#include "models/AIWordInsight.h"

#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"

#include <algorithm>

Decoded<AIWordInsight> AIWordInsight::fromJson(const QByteArray& text)
{
    Decoded<QJsonValue> parsed = JsonReader::parse(text);
    if (!parsed.ok()) {
        return Decoded<AIWordInsight>::failure(parsed.error());
    }
    // A valid JSON array or number is still no insight; the empty path marks the error as at the
    // top level.
    if (!parsed.value().isObject()) {
        return Decoded<AIWordInsight>::failure(JsonReader::objectTypeError(QString()));
    }
    return fromJsonObject(parsed.value().toObject());
}

Decoded<AIWordInsight> AIWordInsight::fromJsonObject(const QJsonObject& object)
{
    JsonReader r(object);
    AIWordInsight insight;
    insight.partOfSpeech = r.optionalString("partOfSpeech");
    insight.plainExplanation = r.requiredString("plainExplanation");
    insight.exampleSentence = r.optionalString("exampleSentence");
    insight.synonyms = r.requiredStringList("synonyms");
    insight.antonyms = r.requiredStringList("antonyms");
    // All five reads run before this single check, and on any failure the partly filled insight is
    // dropped.
    if (r.failed()) {
        return Decoded<AIWordInsight>::failure(r.error());
    }
    return insight;
}

QByteArray AIWordInsight::toJson() const
{
    JsonWriter w;
    w.beginObject();
    writeMembers(w);
    w.endObject();
    return w.data();
}

void AIWordInsight::writeMembers(JsonWriter& writer) const
{
    writer.optionalMember("partOfSpeech", partOfSpeech)
        .member("plainExplanation", plainExplanation)
        .optionalMember("exampleSentence", exampleSentence)
        .key("synonyms")
        .stringList(synonyms)
        .key("antonyms")
        .stringList(antonyms);
}

bool AIWordInsight::isWithinLimits() const
{
    // Counts UTF-16 code units, as QString::size does; a text of exactly 4000 units still fits.
    const auto fits = [](const QString& text) { return text.size() <= maxTextLength; };
    const auto listFits = [&fits](const QStringList& list) {
        return list.size() <= maxListLength && std::all_of(list.begin(), list.end(), fits);
    };
    // An absent optional text counts as empty and so fits. A list fails at its 51st entry, or on
    // any one entry over the text limit.
    return fits(plainExplanation) && fits(partOfSpeech.value_or(QString())) &&
           fits(exampleSentence.value_or(QString())) && listFits(synonyms) && listFits(antonyms);
}
