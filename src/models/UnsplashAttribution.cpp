#include "models/UnsplashAttribution.h"

#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"
#include "utilities/Settings.h"

namespace {
const QString referralQuery = QStringLiteral("utm_source=Quillomarch&utm_medium=referral");
}

Decoded<UnsplashAttribution> UnsplashAttribution::fromJson(const QByteArray& text)
{
    Decoded<QJsonValue> parsed = JsonReader::parse(text);
    if (!parsed.ok()) {
        return Decoded<UnsplashAttribution>::failure(parsed.error());
    }
    if (!parsed.value().isObject()) {
        return Decoded<UnsplashAttribution>::failure(JsonReader::objectTypeError(QString()));
    }
    return fromJsonObject(parsed.value().toObject());
}

Decoded<UnsplashAttribution> UnsplashAttribution::fromJsonObject(const QJsonObject& object)
{
    JsonReader r(object);
    UnsplashAttribution attribution;
    attribution.photographerName = r.requiredString("photographerName");
    attribution.photographerProfileURL = r.requiredString("photographerProfileURL");
    attribution.unsplashURL = r.optionalString("unsplashURL").value_or(homePageLink());
    if (r.failed()) {
        return Decoded<UnsplashAttribution>::failure(r.error());
    }
    return attribution;
}

QByteArray UnsplashAttribution::toJson() const
{
    JsonWriter w;
    w.beginObject();
    writeMembers(w);
    w.endObject();
    return w.data();
}

void UnsplashAttribution::writeMembers(JsonWriter& writer) const
{
    writer.member("photographerName", photographerName)
        .member("photographerProfileURL", photographerProfileURL)
        .member("unsplashURL", unsplashURL);
}

QString UnsplashAttribution::homePageLink()
{
    return Settings::shared().baseUrl(SettingsKeys::unsplashWebBaseURL).toString() + QStringLiteral("/?") +
           referralQuery;
}

QString UnsplashAttribution::withReferral(const QString& profileAddress)
{
    return profileAddress + (profileAddress.contains('?') ? '&' : '?') + referralQuery;
}
