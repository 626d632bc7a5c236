/*
 * Builds compact JSON text in one byte buffer, in the order of the calls. Every value or opener
 * first calls separate(), which adds a comma when a sibling came before. Openers and key() clear
 * that flag so the first element or the value after a colon gets none, and closers set it for the
 * next sibling. Callers pair begin and end calls and put key() before each object value; nothing
 * checks this.
 */
#include "utilities/JsonWriter.h"

#include <QLocale>

#include <cmath>

void JsonWriter::separate()
{
    if (m_needComma) {
        m_out += ',';
    }
    m_needComma = true;
}

JsonWriter& JsonWriter::beginObject()
{
    separate();
    m_out += '{';
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    m_out += '}';
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separate();
    m_out += '[';
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    m_out += ']';
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::key(const char* name)
{
    separate();
    m_out += quoted(QString::fromLatin1(name));
    m_out += ':';
    // Cleared so that the value after the colon gets no comma.
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::string(const QString& value)
{
    separate();
    m_out += quoted(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value)
{
    separate();
    if (std::isfinite(value)) {
        // Shortest text that reads back as the same double, e.g. 0.1 stays 0.1.
        m_out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    } else {
        // NaN and infinities have no JSON form and are written as null.
        m_out += "null";
    }
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 value)
{
    separate();
    m_out += QByteArray::number(value);
    return *this;
}

JsonWriter& JsonWriter::stringList(const QStringList& values)
{
    beginArray();
    for (const QString& v : values) {
        string(v);
    }
    return endArray();
}

JsonWriter& JsonWriter::member(const char* name, const QString& value)
{
    return key(name).string(value);
}

JsonWriter& JsonWriter::optionalMember(const char* name, const std::optional<QString>& value)
{
    // An empty optional writes neither key nor value.
    if (value) {
        key(name).string(*value);
    }
    return *this;
}

JsonWriter& JsonWriter::optionalMember(const char* name, const std::optional<QStringList>& value)
{
    if (value) {
        key(name).stringList(*value);
    }
    return *this;
}

QByteArray JsonWriter::quoted(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    // Works on UTF-8 bytes: every byte of a multi-byte character is 0x80 or above, so each is
    // copied as it is.
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += QByteArray("\\u00") + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}
