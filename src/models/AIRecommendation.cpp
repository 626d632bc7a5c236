/*
 * Reads and writes the cached list of AI word suggestions. listFromJson parses the text and reads
 * each array element through readRecommendation; listToJson writes the same three members back, so
 * a written list reads back equal.
 */
#include "models/AIRecommendation.h"

#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"

namespace {
// path names the element being read, so the reader's error points at the failing item; word and
// definition are required, why may be absent.
Decoded<AIRecommendation> readRecommendation(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        return Decoded<AIRecommendation>::failure(JsonReader::objectTypeError(path));
    }
    JsonReader r(value.toObject(), path);
    AIRecommendation item;
    item.word = r.requiredString("word");
    item.definition = r.requiredString("definition");
    item.why = r.optionalString("why");
    // One check after all three reads; the reader's own error says what failed.
    if (r.failed()) {
        return Decoded<AIRecommendation>::failure(r.error());
    }
    return item;
}
} // namespace

Decoded<QList<AIRecommendation>> AIRecommendation::listFromJson(const QByteArray& text)
{
    Decoded<QJsonValue> parsed = JsonReader::parse(text);
    if (!parsed.ok()) {
        return Decoded<QList<AIRecommendation>>::failure(parsed.error());
    }
    // An empty path stands for the top level. If reading the array fails, no part of the list is
    // kept.
    Decoded<std::vector<AIRecommendation>> items =
        JsonReader::array<AIRecommendation>(parsed.value(), QString(), readRecommendation);
    if (!items.ok()) {
        return Decoded<QList<AIRecommendation>>::failure(items.error());
    }
    // The decoded vector is copied into the QList the callers take.
    return QList<AIRecommendation>(items.value().begin(), items.value().end());
}

QByteArray AIRecommendation::listToJson(const QList<AIRecommendation>& list)
{
    JsonWriter w;
    w.beginArray();
    for (const AIRecommendation& item : list) {
        w.beginObject()
            .member("word", item.word)
            .member("definition", item.definition)
            .optionalMember("why", item.why)
            .endObject();
    }
    w.endArray();
    return w.data();
}
