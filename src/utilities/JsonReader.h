#pragma once

#include "utilities/Decoded.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Strict member reading for the app's JSON records: a required member that is
// missing or null fails, a member of the wrong type fails even when optional,
// unknown members are ignored. The first fault is kept with the member's path.
class JsonReader
{
public:
    JsonReader(const QJsonObject& object, QString path = QString());

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    QString requiredString(const char* name);
    std::optional<QString> optionalString(const char* name);
    double requiredNumber(const char* name);
    std::optional<QStringList> optionalStringList(const char* name);
    QStringList requiredStringList(const char* name);

    template <typename T>
    std::vector<T> requiredArray(const char* name,
                                 const std::function<Decoded<T>(const QJsonValue&, const QString&)>& read)
    {
        const QJsonValue v = member(name, true);
        if (failed()) {
            return {};
        }
        return readArray<T>(v, memberPath(name), read);
    }

    template <typename T>
    std::optional<std::vector<T>> optionalArray(
        const char* name, const std::function<Decoded<T>(const QJsonValue&, const QString&)>& read)
    {
        const QJsonValue v = member(name, false);
        if (failed() || v.isUndefined() || v.isNull()) {
            return std::nullopt;
        }
        return readArray<T>(v, memberPath(name), read);
    }

    // Parses text into a JSON value, reporting text that is not JSON.
    static Decoded<QJsonValue> parse(const QByteArray& text);
    // Reads an array of records, failing as a whole when one element fails.
    template <typename T>
    static Decoded<std::vector<T>> array(const QJsonValue& value, const QString& path,
                                         const std::function<Decoded<T>(const QJsonValue&, const QString&)>& read)
    {
        JsonReader reader{QJsonObject()};
        std::vector<T> items = reader.readArray<T>(value, path, read);
        if (reader.failed()) {
            return Decoded<std::vector<T>>::failure(reader.error());
        }
        return items;
    }
    static QString objectTypeError(const QString& path);

private:
    QJsonValue member(const char* name, bool required);
    QString memberPath(const char* name) const;
    void fail(const QString& message);

    template <typename T>
    std::vector<T> readArray(const QJsonValue& v, const QString& path,
                             const std::function<Decoded<T>(const QJsonValue&, const QString&)>& read)
    {
        std::vector<T> items;
        if (!v.isArray()) {
            fail(QStringLiteral("wrong type at '%1': expected an array").arg(path));
            return items;
        }
        const QJsonArray array = v.toArray();
        items.reserve(size_t(array.size()));
        for (qsizetype i = 0; i < array.size(); ++i) {
            Decoded<T> item = read(array.at(i), QStringLiteral("%1[%2]").arg(path).arg(i));
            if (!item.ok()) {
                fail(item.error().message);
                return {};
            }
            items.push_back(std::move(item).value());
        }
        return items;
    }

    QJsonObject m_object;
    QString m_path;
    QString m_error;
};
