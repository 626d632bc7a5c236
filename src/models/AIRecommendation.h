#pragma once

#include "utilities/Decoded.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One word the AI suggests learning next; a list of them is a cache file.
struct AIRecommendation
{
    QString word;
    QString definition;
    std::optional<QString> why;

    static Decoded<QList<AIRecommendation>> listFromJson(const QByteArray& text);
    // A compact JSON array, members in field order, an absent "why" left out.
    static QByteArray listToJson(const QList<AIRecommendation>& list);

    bool operator==(const AIRecommendation& other) const = default;
};
