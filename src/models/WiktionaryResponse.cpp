#include "models/WiktionaryResponse.h"

#include "utilities/JsonReader.h"

namespace {
Decoded<WiktionaryDefinition> readDefinition(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        return Decoded<WiktionaryDefinition>::failure(JsonReader::objectTypeError(path));
    }
    JsonReader r(value.toObject(), path);
    WiktionaryDefinition d{r.requiredString("definition"), r.optionalStringList("examples")};
    if (r.failed()) {
        return Decoded<WiktionaryDefinition>::failure(r.error());
    }
    return d;
}

Decoded<WiktionaryEntry> readEntry(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        return Decoded<WiktionaryEntry>::failure(JsonReader::objectTypeError(path));
    }
    JsonReader r(value.toObject(), path);
    WiktionaryEntry e;
    e.partOfSpeech = r.requiredString("partOfSpeech");
    e.language = r.optionalString("language");
    e.definitions = r.requiredArray<WiktionaryDefinition>("definitions", readDefinition);
    if (r.failed()) {
        return Decoded<WiktionaryEntry>::failure(r.error());
    }
    return e;
}
} // namespace

Decoded<WiktionaryResponse> WiktionaryResponse::fromJson(const QByteArray& text)
{
    Decoded<QJsonValue> parsed = JsonReader::parse(text);
    if (!parsed.ok()) {
        return Decoded<WiktionaryResponse>::failure(parsed.error());
    }
    if (!parsed.value().isObject()) {
        return Decoded<WiktionaryResponse>::failure(JsonReader::objectTypeError(QString()));
    }
    JsonReader r(parsed.value().toObject());
    WiktionaryResponse response;
    response.en = r.optionalArray<WiktionaryEntry>("en", readEntry);
    if (r.failed()) {
        return Decoded<WiktionaryResponse>::failure(r.error());
    }
    return response;
}
