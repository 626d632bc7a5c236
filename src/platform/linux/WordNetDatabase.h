#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// Read-only access to WordNet 3.0's database files (Debian's wordnet-base):
// the sorted index and exception files are searched in place through memory
// maps, synsets are read at their byte offsets. Holds no mutable state once
// open, so any thread may use it without a lock.
class WordNetDatabase
{
public:
    enum class PartOfSpeech { noun, verb, adjective, adverb };
    static constexpr std::array<PartOfSpeech, 4> allParts = {PartOfSpeech::noun, PartOfSpeech::verb,
                                                             PartOfSpeech::adjective, PartOfSpeech::adverb};
    static QString partOfSpeechName(PartOfSpeech pos);

    // The folder of the system's WordNet files ($WNSEARCHDIR, else /usr/share/wordnet).
    static QString systemDirectory();
    // The database of the system folder, opened once.
    static const WordNetDatabase& system();

    explicit WordNetDatabase(const QString& directory);
    ~WordNetDatabase();
    WordNetDatabase(const WordNetDatabase&) = delete;
    WordNetDatabase& operator=(const WordNetDatabase&) = delete;

    // False when any of the index or data files is missing.
    bool isOpen() const { return m_open; }

    struct IndexEntry
    {
        QByteArray lemma; // lower case, words joined by "_"
        QList<qint64> synsetOffsets; // senses, most frequent first
        int taggedSenseCount = 0;
    };
    // lemma: lower-cased, blanks as "_".
    std::optional<IndexEntry> lookup(QByteArrayView lemma, PartOfSpeech pos) const;
    bool contains(QByteArrayView lemma, PartOfSpeech pos) const;
    void forEachEntry(PartOfSpeech pos, const std::function<void(const IndexEntry&)>& visit) const;

    struct Synset
    {
        QStringList words; // as written ("New_York"), markers like "(a)" removed
        QString gloss;     // definition and quoted examples, "; " between them
    };
    std::optional<Synset> synset(PartOfSpeech pos, qint64 offset) const;

    // Base forms an exception list gives for an irregular form ("mice": "mouse").
    QList<QByteArray> exceptionBases(QByteArrayView word, PartOfSpeech pos) const;

    // A gloss split into its definition and its examples (quotes removed).
    struct Gloss
    {
        QString definition;
        QStringList examples;
    };
    static Gloss splitGloss(const QString& gloss);

    static QByteArray lemmaKey(const QString& text);

private:
    struct Mapped;
    static std::optional<QByteArrayView> findLine(const Mapped& file, QByteArrayView key);
    static std::optional<IndexEntry> parseIndexLine(QByteArrayView line);

    bool m_open = false;
    std::array<std::unique_ptr<Mapped>, 4> m_index;
    std::array<std::unique_ptr<Mapped>, 4> m_data;
    std::array<std::unique_ptr<Mapped>, 4> m_exceptions;
};
