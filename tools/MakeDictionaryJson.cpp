// Builds the shipped phrase list "dictionary.json" from WordNet's multi-word
// entries ("ice cream", "New York"): one entry per phrase with its most used
// sense and that sense's first example. Single words are left out, since the
// system dictionary answers those.
//
// Usage: MakeDictionaryJson <wordnet-folder> <output-file>

#include "models/LocalDictionaryEntry.h"
#include "platform/linux/WordNetDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSaveFile>

#include <cstdio>

namespace {
struct Choice
{
    WordNetDatabase::PartOfSpeech pos;
    WordNetDatabase::IndexEntry entry;
};

// WordNet lists a word's senses most frequent first within a part of speech;
// across parts of speech the one with more tagged senses is the more used.
bool isMoreUsed(const Choice& candidate, const Choice& current)
{
    return candidate.entry.taggedSenseCount > current.entry.taggedSenseCount;
}

QString phraseAsWritten(const WordNetDatabase::Synset& synset, const QByteArray& lemma)
{
    for (const QString& word : synset.words) {
        if (word.toLower().toUtf8() == lemma) {
            return QString(word).replace(QLatin1Char('_'), QLatin1Char(' '));
        }
    }
    return QString::fromUtf8(lemma).replace(QLatin1Char('_'), QLatin1Char(' '));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: MakeDictionaryJson <wordnet-folder> <output-file>\n");
        return 2;
    }
    const WordNetDatabase database(args.at(1));
    if (!database.isOpen()) {
        std::fprintf(stderr, "MakeDictionaryJson: no WordNet files in %s\n", qPrintable(args.at(1)));
        return 1;
    }

    QMap<QByteArray, Choice> phrases; // sorted, so the file is the same on every build
    for (const WordNetDatabase::PartOfSpeech pos : WordNetDatabase::allParts) {
        database.forEachEntry(pos, [&](const WordNetDatabase::IndexEntry& entry) {
            if (!entry.lemma.contains('_') || entry.synsetOffsets.isEmpty()) {
                return;
            }
            const Choice candidate{pos, entry};
            const auto it = phrases.find(entry.lemma);
            if (it == phrases.end()) {
                phrases.insert(entry.lemma, candidate);
            } else if (isMoreUsed(candidate, *it)) {
                *it = candidate;
            }
        });
    }

    std::vector<LocalDictionaryEntry> entries;
    entries.reserve(size_t(phrases.size()));
    for (auto it = phrases.cbegin(); it != phrases.cend(); ++it) {
        const std::optional<WordNetDatabase::Synset> synset =
            database.synset(it->pos, it->entry.synsetOffsets.first());
        if (!synset) {
            continue;
        }
        const WordNetDatabase::Gloss gloss = WordNetDatabase::splitGloss(synset->gloss);
        if (gloss.definition.isEmpty()) {
            continue;
        }
        LocalDictionaryEntry entry;
        entry.word = phraseAsWritten(*synset, it.key());
        entry.partOfSpeech = WordNetDatabase::partOfSpeechName(it->pos);
        entry.definition = gloss.definition;
        if (!gloss.examples.isEmpty()) {
            entry.example = gloss.examples.first();
        }
        entries.push_back(std::move(entry));
    }

    QSaveFile out(args.at(2));
    if (!out.open(QIODevice::WriteOnly) || out.write(LocalDictionaryEntry::arrayToJson(entries)) < 0 ||
        !out.commit()) {
        std::fprintf(stderr, "MakeDictionaryJson: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    std::printf("MakeDictionaryJson: wrote %zu phrases\n", entries.size());
    return 0;
}
