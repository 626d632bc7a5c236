#pragma once

#include "platform/SystemDictionary.h"
#include "platform/linux/WordNetDatabase.h"

// The system dictionary on Linux: WordNet 3.0. An entry is rendered in the
// plain-text form the dictionary parser reads:
//   "run |  | verb 1 <gloss>: <example>. 2 <gloss>. noun 1 ..."
// the word's most used part of speech first (blocksByUse), senses in
// WordNet's order, numbered only in blocks of two or more, one
// unquoted example per sense, every sense ending in ".", and nothing in a
// gloss that the parser would take for structure (a number standing alone in
// a gloss is followed by a word joiner, U+2060, which readers drop).
class WordNetDictionary : public SystemDictionary
{
public:
    WordNetDictionary();
    explicit WordNetDictionary(const WordNetDatabase& database);

    static QString dictionaryName();

    std::optional<QList<Dictionary>> activeDictionaries() override;
    QString name(const Dictionary& dictionary) override;
    TermRange termRange(const Dictionary& dictionary, const QString& text, qsizetype offset) override;
    std::optional<QString> textDefinition(const Dictionary& dictionary, const QString& text,
                                          TermRange range) override;

    // One sense as "<definition>: <example>." (or "<definition>.").
    static QString renderSense(const WordNetDatabase::Gloss& gloss);

    // The index entries of a key, most used part of speech first: by the
    // number of senses seen in WordNet's tagged texts, then by the number of
    // senses, ties in WordNet's order (noun, verb, adjective, adverb).
    struct Block
    {
        WordNetDatabase::PartOfSpeech pos;
        WordNetDatabase::IndexEntry entry;
    };
    static QList<Block> blocksByUse(const WordNetDatabase& database, QByteArrayView key);

private:
    // The index key of a term; when WordNet has no such word but has it
    // without its accents ("café": "cafe"), that key instead.
    QByteArray foundKey(const QString& term) const;

    const WordNetDatabase& m_database;
};
