/*
 * Reads named members of one JSON object, keeping only the first failure together with the
 * member's dotted path. Once a read fails, every later read returns an empty value without looking
 * at the object. Array reads hand each element, with an indexed path such as 'tags[2]', to a
 * caller's reader function. They drop the whole array at the first bad element.
 */
#include "utilities/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

JsonReader::JsonReader(const QJsonObject& object, QString path) : m_object(object), m_path(std::move(path)) {}

QString JsonReader::memberPath(const char* name) const
{
    // At the top level the name stands alone; under the path 'entry' the member 'word' becomes
    // 'entry.word'.
    return m_path.isEmpty() ? QString::fromLatin1(name) : m_path + '.' + QString::fromLatin1(name);
}

void JsonReader::fail(const QString& message)
{
    // Later faults are dropped so the error names the first one found.
    if (m_error.isEmpty()) {
        m_error = message;
    }
}

QString JsonReader::objectTypeError(const QString& path)
{
    // An empty path stands for the root and is shown as '$'.
    return QStringLiteral("wrong type at '%1': expected an object").arg(path.isEmpty() ? QStringLiteral("$") : path);
}

QJsonValue JsonReader::member(const char* name, bool required)
{
    if (failed()) {
        return QJsonValue(QJsonValue::Undefined);
    }
    const QJsonValue v = m_object.value(QLatin1String(name));
    // Only absence or null is judged here, and only for required members; each caller checks the
    // type.
    if (required && v.isUndefined()) {
        fail(QStringLiteral("missing member '%1'").arg(memberPath(name)));
    } else if (required && v.isNull()) {
        fail(QStringLiteral("null where a value is required at '%1'").arg(memberPath(name)));
    }
    return v;
}

QString JsonReader::requiredString(const char* name)
{
    const QJsonValue v = member(name, true);
    if (failed()) {
        return {};
    }
    if (!v.isString()) {
        fail(QStringLiteral("wrong type at '%1': expected a string").arg(memberPath(name)));
        return {};
    }
    return v.toString();
}

std::optional<QString> JsonReader::optionalString(const char* name)
{
    const QJsonValue v = member(name, false);
    // For optional members, absent and null both mean no value, but a present value of the wrong
    // type still fails.
    if (failed() || v.isUndefined() || v.isNull()) {
        return std::nullopt;
    }
    if (!v.isString()) {
        fail(QStringLiteral("wrong type at '%1': expected a string").arg(memberPath(name)));
        return std::nullopt;
    }
    return v.toString();
}

double JsonReader::requiredNumber(const char* name)
{
    const QJsonValue v = member(name, true);
    if (failed()) {
        return 0;
    }
    // isDouble is true for every JSON number, whole numbers included.
    if (!v.isDouble()) {
        fail(QStringLiteral("wrong type at '%1': expected a number").arg(memberPath(name)));
        return 0;
    }
    return v.toDouble();
}

// Element reader shared by both string-list readers; the path it gets already carries the index.
static Decoded<QString> readStringElement(const QJsonValue& v, const QString& path)
{
    if (!v.isString()) {
        return Decoded<QString>::failure(QStringLiteral("wrong type at '%1': expected a string").arg(path));
    }
    return v.toString();
}

std::optional<QStringList> JsonReader::optionalStringList(const char* name)
{
    auto items = optionalArray<QString>(name, readStringElement);
    // Absent, null or failed all give none; the failure, if any, stays in the reader.
    if (!items) {
        return std::nullopt;
    }
    return QStringList(items->begin(), items->end());
}

QStringList JsonReader::requiredStringList(const char* name)
{
    auto items = requiredArray<QString>(name, readStringElement);
    return QStringList(items.begin(), items.end());
}

Decoded<QJsonValue> JsonReader::parse(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // The error is checked before the document, whose content is not used on failure.
    if (error.error != QJsonParseError::NoError) {
        return Decoded<QJsonValue>::failure(
            QStringLiteral("text is not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    }
    // An array root stays an array; any other root is returned as its object.
    if (doc.isArray()) {
        return QJsonValue(doc.array());
    }
    return QJsonValue(doc.object());
}
