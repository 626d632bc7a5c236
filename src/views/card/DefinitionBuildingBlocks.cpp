/*
 * Turns dictionary results, AI insights and journal-add outcomes into the labels, keys, URLs and
 * spoken or announced text that the definition views show. It also wraps the host's journal
 * callback so that each add button stamps its own source tag on the draft. Almost every function
 * is a stateless text transform. Only the callback wrappers capture anything, and they hold the
 * tag and the host callback by value. spokenDefinition builds on exampleForDisplay and
 * endedSentence, and the insight overload of buildAIInsightNotes hands off to the list version.
 */
#include "views/card/DefinitionBuildingBlocks.h"

#include "models/SourceTags.h"
#include "utilities/WebAddress.h"

#include <QCoreApplication>

QString dictionarySourceLabel(const QString& source)
{
    if (source == SourceTags::systemDictionaryMarker())
        return SourceTags::displayName(source);
    if (source.contains(QLatin1String("wiktionary")))
        return SourceTags::wiktionary();
    if (source.contains(QLatin1String("dictionaryapi")))
        return SourceTags::freeDictionaryAPI();
    if (source.startsWith(QLatin1String("http"))) {
        const QUrl url(source, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            return url.host();
    }
    return source;
}

namespace {
AddToJournalCallback savingUnder(const QString& sourceTag, const AddToJournalCallback& save)
{
    // An empty host callback gives an empty wrapper, so that button has nothing to call.
    if (!save) {
        return {};
    }
    // The lambda copies the tag and the callback, then overwrites any source the draft already
    // carried.
    return [sourceTag, save](JournalDraft draft, JournalAddDone done) {
        draft.source = sourceTag;
        save(draft, std::move(done));
    };
}
} // namespace

AddButtonCallbacks AddButtonCallbacks::through(const AddToJournalCallback& save)
{
    // The order follows the struct's fields. The extra section gets the host callback unwrapped,
    // so its draft keeps the section's own source.
    return {savingUnder(SourceTags::systemDictionary(), save), save, savingUnder(SourceTags::ai(), save)};
}

QString buildAIInsightNotes(const QStringList& synonyms, const QStringList& antonyms)
{
    QStringList parts;
    // An empty list drops its part, and two empty lists give an empty string. For example,
    // {"quick"} and {"slow"} give "Synonyms: quick. Antonyms: slow".
    if (!synonyms.isEmpty())
        parts << QStringLiteral("Synonyms: ") + synonyms.join(QStringLiteral(", "));
    if (!antonyms.isEmpty())
        parts << QStringLiteral("Antonyms: ") + antonyms.join(QStringLiteral(", "));
    return parts.join(QStringLiteral(". "));
}

QString buildAIInsightNotes(const AIWordInsight& insight)
{
    return buildAIInsightNotes(insight.synonyms, insight.antonyms);
}

std::optional<QUrl> audioURL(const std::optional<DictionaryResult>& result)
{
    if (!result || !result->phonetics)
        return std::nullopt;
    for (const Phonetic& phonetic : *result->phonetics) {
        // Entries with missing or empty audio are skipped. An address that parseWebAddress rejects
        // also moves on to the next entry instead of ending the search.
        if (!phonetic.audio || phonetic.audio->isEmpty())
            continue;
        if (std::optional<QUrl> url = parseWebAddress(*phonetic.audio))
            return url;
    }
    return std::nullopt;
}

std::optional<QString> pronunciationText(const std::optional<DictionaryResult>& result)
{
    if (!result)
        return std::nullopt;
    if (result->phonetic)
        return result->phonetic;
    // Only the first entry's text is taken, and it may itself be absent.
    if (result->phonetics && !result->phonetics->empty())
        return result->phonetics->front().text;
    return std::nullopt;
}

QString exampleForDisplay(const QString& example)
{
    qsizetype start = 0;
    qsizetype end = example.size();
    // Only runs of quotes at the ends are removed, so "\"\"run\"" becomes "run" and inner quotes
    // stay. The second loop stops at start, so an all-quote string yields an empty string.
    while (start < end && example.at(start) == QLatin1Char('"'))
        ++start;
    while (end > start && example.at(end - 1) == QLatin1Char('"'))
        --end;
    return example.mid(start, end - start);
}

QString definitionRowKey(const QString& sectionKey, const QString& partOfSpeech, int index)
{
    const QString key = partOfSpeech + QLatin1Char(':') + QString::number(index);
    // For example, ("", "noun", 0) gives "noun:0".
    return sectionKey.isEmpty() ? key : sectionKey + QLatin1Char(':') + key;
}

QString definitionsContext(const DictionaryResult& result)
{
    QStringList firstTwo;
    for (const Meaning& meaning : result.meanings) {
        for (const Definition& definition : meaning.definitions) {
            // This break leaves only the inner loop. Once two texts are collected, every later
            // meaning breaks at once. With fewer definitions, fewer texts are joined.
            if (firstTwo.size() == 2)
                break;
            firstTwo << definition.definition;
        }
    }
    return firstTwo.join(QLatin1Char(' '));
}

namespace {
// A sentence's end, so the words after it start a new one for a reader.
QString endedSentence(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char('!')) ||
        trimmed.endsWith(QLatin1Char('?')))
        return trimmed;
    return trimmed + QLatin1Char('.');
}
} // namespace

QString spokenDefinition(const QString& partOfSpeech, int index, const Definition& definition)
{
    // The index is zero-based but spoken one-based: index 0 of "noun" is read as "noun 1: …", and
    // an empty part of speech as "1: …".
    const QString number = QString::number(index + 1);
    QString spoken = (partOfSpeech.isEmpty() ? number : partOfSpeech + QLatin1Char(' ') + number) +
                     QStringLiteral(": ") + definition.definition.trimmed();
    // A period is added only before an example, so text without one is left as it is.
    if (definition.example && !definition.example->isEmpty())
        spoken =
            endedSentence(spoken) + QStringLiteral(" Example: ") + exampleForDisplay(*definition.example);
    return spoken;
}

QString firstDefinitionNotice(const QString& word, const DictionaryResult& result)
{
    for (const Meaning& meaning : result.meanings) {
        // Meanings without definitions are skipped, and the first definition of the first
        // non-empty meaning is used.
        if (!meaning.definitions.empty())
            return word + QStringLiteral(": ") + meaning.definitions.front().definition.trimmed();
    }
    return word;
}

std::optional<QString> addToJournalNotice(const QString& word, const JournalAddNews& news)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("AddToJournalButton", text); };
    switch (news.result) {
    case JournalAddResult::stored:
        return tr("%1 added to Journal").arg(word);
    case JournalAddResult::duplicate:
        return tr("%1 is already in Journal").arg(word);
    case JournalAddResult::notAdded:
        // An empty problem selects the message without a reason.
        return news.problem.isEmpty() ? tr("Could not add %1 to Journal").arg(word)
                                      : tr("Could not add %1 to Journal: %2").arg(word, news.problem);
    // There is no notice while the save is pending or after it was given up.
    case JournalAddResult::waiting:
    case JournalAddResult::gone:
        break;
    }
    return std::nullopt;
}
