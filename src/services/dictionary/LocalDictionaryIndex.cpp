/*
 * Packs dictionary entries into one byte block of length-prefixed UTF-8 records and keeps record
 * offsets sorted by each record's key bytes. With that layout, find is a binary search that
 * decodes only the record it lands on. build writes the records in input order, then sorts the
 * offsets by key and keeps only the last of each run of equal keys. find reads each compared key
 * straight out of the block. swap exchanges both members, so a freshly built index can replace one
 * in use.
 */
#include "services/dictionary/LocalDictionaryIndex.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

namespace {
// A record is six fields, each a 32-bit length and its UTF-8 bytes: key,
// word, phonetic, part of speech, definition, example. An absent optional
// field has the length below, so an empty text stays distinct from none.
constexpr quint32 absent = 0xFFFFFFFFu;

// Writes a 4-byte little-endian length and then the bytes: "é" becomes 02 00 00 00 C3 A9, and
// nullopt becomes the absent marker with no bytes after it.
void appendField(QByteArray& block, const std::optional<QString>& text)
{
    const QByteArray utf8 = text ? text->toUtf8() : QByteArray();
    const quint32 length = text ? quint32(utf8.size()) : absent;
    char prefix[4];
    qToLittleEndian(length, prefix);
    block.append(prefix, 4);
    block.append(utf8);
}

struct FieldReader
{
    const char* cursor;

    // The cursor must sit on a field start inside a record written by appendField; each call
    // advances past exactly one field.
    std::optional<QString> next()
    {
        const quint32 length = qFromLittleEndian<quint32>(cursor);
        cursor += 4;
        if (length == absent) {
            return std::nullopt;
        }
        QString text = QString::fromUtf8(cursor, qsizetype(length));
        cursor += length;
        return text;
    }

    // The view points into the block without decoding, so it stays valid only while m_block is
    // unchanged. Keys are read this way, and a key is never absent.
    std::string_view nextBytes()
    {
        const quint32 length = qFromLittleEndian<quint32>(cursor);
        cursor += 4;
        std::string_view bytes(cursor, length);
        cursor += length;
        return bytes;
    }
};
} // namespace

void LocalDictionaryIndex::build(std::vector<LocalDictionaryEntry> entries)
{
    QByteArray block;
    std::vector<quint32> offsets;
    std::vector<std::string> keys;
    offsets.reserve(entries.size());
    keys.reserve(entries.size());
    for (const LocalDictionaryEntry& entry : entries) {
        // The offset is taken before appending, so it marks this record's first byte.
        offsets.push_back(quint32(block.size()));
        // Keys are lower-cased by QString rules and compared as UTF-8 bytes. find does not
        // lower-case, so callers must pass the lowered form.
        const QString key = entry.word.toLower();
        keys.push_back(key.toStdString());
        appendField(block, key);
        appendField(block, entry.word);
        appendField(block, entry.phonetic);
        appendField(block, entry.partOfSpeech);
        appendField(block, entry.definition);
        appendField(block, entry.example);
    }
    // Frees the moved-in entries now that their text lives in the block, before the sort allocates
    // its arrays.
    entries = {};

    std::vector<size_t> order(offsets.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Indices are sorted so that keys and offsets stay paired. Stability keeps equal keys in file
    // order, which the skip below relies on: keys a, b, a give the order 0, 2, 1, and only entries
    // 2 and 1 remain.
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<quint32> sorted;
    sorted.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Of equal keys only the last in file order stays, as a hash insert would keep it.
        if (i + 1 < order.size() && keys[order[i]] == keys[order[i + 1]]) {
            continue;
        }
        sorted.push_back(offsets[order[i]]);
    }
    block.squeeze();
    m_block = std::move(block);
    m_offsets = std::move(sorted);
}

std::optional<LocalDictionaryEntry> LocalDictionaryIndex::find(const QString& key) const
{
    const std::string wanted = key.toStdString();
    const char* base = m_block.constData();
    auto keyAt = [base](quint32 offset) { return FieldReader{base + offset}.nextBytes(); };
    const auto it = std::lower_bound(m_offsets.begin(), m_offsets.end(), wanted,
                                     [&keyAt](quint32 offset, const std::string& k) { return keyAt(offset) < k; });
    // lower_bound stops at the first key not less than the wanted one, so equality must still be
    // checked.
    if (it == m_offsets.end() || keyAt(*it) != wanted) {
        return std::nullopt;
    }
    FieldReader reader{base + *it};
    reader.nextBytes(); // the key
    LocalDictionaryEntry entry;
    // Fields come back in the order build wrote them. Required fields fall back to empty text,
    // while optional ones keep nullopt.
    entry.word = reader.next().value_or(QString());
    entry.phonetic = reader.next();
    entry.partOfSpeech = reader.next().value_or(QString());
    entry.definition = reader.next().value_or(QString());
    entry.example = reader.next();
    return entry;
}

void LocalDictionaryIndex::swap(LocalDictionaryIndex& other) noexcept
{
    m_block.swap(other.m_block);
    m_offsets.swap(other.m_offsets);
}
