#include "views/explore/WordPool.h"

#include "utilities/AppColors.h"
#include "utilities/JsonReader.h"

#include <QFile>

namespace {
// Compiled into the app, so it cannot go missing at run time; one row a line.
constexpr const char* poolResource = ":/explore/word-pool.json";

// A colour is [red, green, blue] (opaque) or the name of a brand colour, so a
// change of palette reaches the rows that use it.
Decoded<BrandColor> readColour(const QJsonValue& value, const QString& path)
{
    if (value.isString()) {
        const QString name = value.toString();
        const std::pair<const char*, const BrandColor& (*)()> named[] = {
            {"accent", &AppColors::accent},
            {"vibrant", &AppColors::vibrant},
            {"accentPurple", &AppColors::accentPurple},
            {"accentWarm", &AppColors::accentWarm},
        };
        for (const auto& [key, colour] : named) {
            if (name == QLatin1String(key)) {
                return colour();
            }
        }
        return Decoded<BrandColor>::failure(
            QStringLiteral("unknown colour name '%1' at '%2'").arg(name, path));
    }
    const QJsonArray parts = value.toArray();
    if (!value.isArray() || parts.size() != 3 || !parts.at(0).isDouble() || !parts.at(1).isDouble() ||
        !parts.at(2).isDouble()) {
        return Decoded<BrandColor>::failure(
            QStringLiteral("wrong type at '%1': expected [red, green, blue] or a colour name").arg(path));
    }
    return BrandColor{parts.at(0).toDouble(), parts.at(1).toDouble(), parts.at(2).toDouble(), 1.0};
}

Decoded<DailyWordEntry> readRow(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        return Decoded<DailyWordEntry>::failure(JsonReader::objectTypeError(path));
    }
    JsonReader reader(value.toObject(), path);
    DailyWordEntry entry;
    entry.word = reader.requiredString("word");
    entry.definition = reader.requiredString("definition");
    entry.searchTerms = reader.requiredStringList("searchTerms");
    const std::vector<BrandColor> gradient = reader.requiredArray<BrandColor>("gradient", readColour);
    entry.icon = reader.requiredString("icon");
    if (reader.failed()) {
        return Decoded<DailyWordEntry>::failure(reader.error());
    }
    entry.gradient = QList<BrandColor>(gradient.begin(), gradient.end());
    return entry;
}

QList<DailyWordEntry> loadPool()
{
    QFile file(QString::fromLatin1(poolResource));
    if (!file.open(QIODevice::ReadOnly)) {
        // The daily choice divides by the pool's size: an empty pool is no way on.
        qFatal("The word pool %s is missing from the build", poolResource);
    }
    const Decoded<QJsonValue> json = JsonReader::parse(file.readAll());
    const Decoded<std::vector<DailyWordEntry>> rows =
        json.ok() ? JsonReader::array<DailyWordEntry>(json.value(), QStringLiteral("$"), readRow)
                  : Decoded<std::vector<DailyWordEntry>>::failure(json.error());
    if (!rows.ok() || rows.value().empty()) {
        qFatal("The word pool %s is unreadable: %s", poolResource,
               qPrintable(rows.ok() ? QStringLiteral("no rows") : rows.error().message));
    }
    return QList<DailyWordEntry>(rows.value().begin(), rows.value().end());
}
} // namespace

const QList<DailyWordEntry>& WordPool::wordPool()
{
    // A function-local static: C++ runs its initialiser exactly once, also
    // when two threads ask first at the same moment.
    static const QList<DailyWordEntry> pool = loadPool();
    return pool;
}
