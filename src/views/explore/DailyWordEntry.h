#pragma once

#include "utilities/BrandColor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The content of one word card in Explore: a pool word or an AI suggestion
// dressed as one. A plain value; nothing compares or hashes it.
struct DailyWordEntry
{
    QString word; // first letter capitalised in the pool; cards show it lower-cased
    QString definition;
    QStringList searchTerms;    // handed whole to the picture search
    QList<BrandColor> gradient; // two colours, shown while the card has no picture
    QString icon;               // a symbol name that is carried, never drawn
    std::optional<QString> why; // an AI suggestion's reason; never set in the pool
};
