#pragma once

#include "models/AIWordInsight.h"
#include "models/DictionaryResult.h"
#include "models/JournalAddResult.h"
#include "models/JournalDraft.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Pieces both definition views (the floating card and the inline view) share.

// What the views hand their host when a button asks to save something: the
// draft with what the view shows (an extra section's rows carry its source
// label, an AI insight its notes), the word left to the host. The host tells
// done what became of it once the journal has answered, so a button shows
// "added" only for an entry that landed; the view may be gone by then.
using AddToJournalCallback = std::function<void(const JournalDraft& draft, JournalAddDone done)>;

// The add buttons' callbacks over the host's one journal callback, which stores a
// draft under the source it carries: each button's draft goes on under the tag
// it stands for. Each is empty without the host's.
struct AddButtonCallbacks
{
    // A main result's, under the system dictionary's tag.
    AddToJournalCallback mainResult;
    // An extra section's rows, under that section's own source.
    AddToJournalCallback extraSection;
    // An AI insight's, under the AI's tag.
    AddToJournalCallback aiInsight;

    static AddButtonCallbacks through(const AddToJournalCallback& save);
};

// The readable name of a result's source (its first source URL); case-sensitive rules.
QString dictionarySourceLabel(const QString& source);

// "Synonyms: a, b. Antonyms: c": the notes of a journal entry made from an AI insight.
QString buildAIInsightNotes(const QStringList& synonyms, const QStringList& antonyms);
QString buildAIInsightNotes(const AIWordInsight& insight);

// The first phonetics entry whose audio is a usable web address (http or
// https only: the HTTP client would also read local files).
std::optional<QUrl> audioURL(const std::optional<DictionaryResult>& result);

// The result's phonetic, else the first phonetics entry's text (later entries are not consulted).
std::optional<QString> pronunciationText(const std::optional<DictionaryResult>& result);

// An example as shown: double quotes stripped from both ends only.
QString exampleForDisplay(const QString& example);

// "noun:0", or "wiktionary:noun:0" with a section prefix.
QString definitionRowKey(const QString& sectionKey, const QString& partOfSpeech, int index);

// The first two definition texts across meanings, joined with one blank.
QString definitionsContext(const DictionaryResult& result);

// What a reader hears of one definition row: "noun 1: a fast pace. Example:
// at a run", the example as shown.
QString spokenDefinition(const QString& partOfSpeech, int index, const Definition& definition);

// What a reader is told as a save of the word lands, turns out to be in the
// journal already, or fails (and why); none while it is on its way or once
// it was given up: the user did that.
std::optional<QString> addToJournalNotice(const QString& word, const JournalAddNews& news);

// The word and its first definition across meanings ("run: a fast pace"),
// the word alone when it has none: what a reader is told of a filled card.
QString firstDefinitionNotice(const QString& word, const DictionaryResult& result);
