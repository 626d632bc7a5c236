#pragma once

#include "utilities/Decoded.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class JsonWriter;

// The credit of one photograph, shown under a word card's picture and kept
// beside it in the picture cache. Its JSON object is that cache's credit file.
struct UnsplashAttribution
{
    QString photographerName;
    // The photographer's profile page with the referral query appended.
    QString photographerProfileURL;
    // The photo site's home page with the referral query.
    QString unsplashURL;

    // "photographerName" and "photographerProfileURL" are required; a missing
    // or null "unsplashURL" reads as homePageLink().
    static Decoded<UnsplashAttribution> fromJson(const QByteArray& text);
    static Decoded<UnsplashAttribution> fromJsonObject(const QJsonObject& object);
    // Compact, the three members in field order.
    QByteArray toJson() const;
    // The same members into an object being written by someone else (the
    // picture cache puts the word the picture was kept for before them).
    void writeMembers(JsonWriter& writer) const;

    // The "unsplashWebBaseURL" setting's root with the referral query.
    static QString homePageLink();
    // The profile address with the referral query, joined by "&" when the
    // address already holds a query.
    static QString withReferral(const QString& profileAddress);

    bool operator==(const UnsplashAttribution& other) const = default;
};
