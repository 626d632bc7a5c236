#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Compact JSON with members in the order they are written. QJsonDocument sorts
// members by name, which would change the app's fixed file formats.
class JsonWriter
{
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const char* name);
    JsonWriter& string(const QString& value);
    JsonWriter& number(double value);
    // Every digit, never an exponent: times in milliseconds and counts.
    JsonWriter& integer(qint64 value);
    JsonWriter& stringList(const QStringList& values);

    // Members that are left out entirely when they hold no value.
    JsonWriter& member(const char* name, const QString& value);
    JsonWriter& optionalMember(const char* name, const std::optional<QString>& value);
    JsonWriter& optionalMember(const char* name, const std::optional<QStringList>& value);

    const QByteArray& data() const { return m_out; }

    static QByteArray quoted(const QString& value);

private:
    void separate();

    QByteArray m_out;
    bool m_needComma = false;
};
