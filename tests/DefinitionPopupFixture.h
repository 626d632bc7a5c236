/*
 * Builds dictionary results in a single expression and owns the floating cards a test makes.
 * make(), meaning() and def() fill a DictionaryResult from the test's own parts and leave every
 * field they don't take empty. Cards::makeCard() builds a DefinitionPopupView on the fixture's AI
 * config and compositing and shows it. Its journal-add handler records each draft and answers at
 * once with the chosen result. The fixture keeps ownership and hands back a raw pointer that stays
 * valid until the fixture is destroyed.
 */
#pragma once

#include "TestSpeakers.h"
#include "AIServicesRig.h"
#include "FakeWindows.h"

#include "models/DictionaryResult.h"
#include "views/card/DefinitionPopupView.h"

#include <memory>
#include <optional>
#include <vector>

// Floating cards on Qt's offscreen platform, and the results they show, made
// up in a line: a test class derives from Cards and makes its cards with
// makeCard().
namespace DefinitionPopupFixture {
struct AddCall
{
    QString definition, partOfSpeech, example;
};

// The word is always "word". An empty phonetics list is not assigned, so the result keeps the
// phonetics a default-constructed DictionaryResult has.
inline DictionaryResult make(std::optional<QString> phonetic, std::vector<Phonetic> phonetics,
                             std::vector<Meaning> meanings, std::optional<QStringList> sourceUrls = std::nullopt)
{
    DictionaryResult r;
    r.word = QStringLiteral("word");
    r.phonetic = phonetic;
    if (!phonetics.empty())
        r.phonetics = phonetics;
    r.meanings = std::move(meanings);
    r.sourceUrls = sourceUrls;
    return r;
}

inline Meaning meaning(const QString& partOfSpeech, std::vector<Definition> definitions)
{
    return Meaning{partOfSpeech, std::move(definitions), std::nullopt, std::nullopt};
}

inline Definition def(const QString& text, std::optional<QString> example = std::nullopt)
{
    return Definition{text, example, std::nullopt, std::nullopt};
}

class Cards
{
protected:
    DefinitionPopupView* makeCard(const QString& word, const std::optional<DictionaryResult>& result, bool loading,
                                  QList<AddCall>* calls = nullptr, JournalAddResult answer = JournalAddResult::stored);
    // Before the cards, which hold on to them.
    AIServicesRig m_ai;
    FakeWindowCompositing m_compositing{true};
    // Declared last, so it is destroyed first, while m_compositing and m_ai, which the cards refer
    // to, still exist.
    std::vector<std::unique_ptr<DefinitionPopupView>> m_cards;
};

inline DefinitionPopupView* Cards::makeCard(const QString& word, const std::optional<DictionaryResult>& result,
                                           bool loading, QList<AddCall>* calls, JournalAddResult answer)
{
    // The add handler appends to calls only when a list was given, and it calls done before
    // returning, so a test sees the answer without waiting.
    auto card = std::make_unique<DefinitionPopupView>(
        m_ai.config, testSpeakers(), m_compositing, word, result, loading,
        [calls, answer](const JournalDraft& d, JournalAddDone done) {
            if (calls)
                calls->append({d.definition, d.partOfSpeech, d.example});
            done({answer, {}});
        },
        [] {}, nullptr);
    card->show();
    m_cards.push_back(std::move(card));
    return m_cards.back().get();
}
} // namespace DefinitionPopupFixture
