#pragma once

#include "app/PlatformServices.h"
#include "services/dictionary/DictionaryService.h"
#include "services/watch/WordHighlightData.h"
#include "utilities/AppPaths.h"

#include <memory>

// The display lemmatiser as the app makes it (AppServices::displayLemmatizer),
// one for the whole test process: WordNet's, loaded once.
inline Lemmatizer& appLemmatizer()
{
    static const std::unique_ptr<Lemmatizer> lemmatizer = PlatformServices::lemmatizer();
    return *lemmatizer;
}

// The word levels as the app reads them (AppServices::wordLevels): the shipped
// lists, each word's lemma from the system's lemmatiser.
inline std::unique_ptr<WordHighlightData> appWordLevels()
{
    return std::make_unique<WordHighlightData>(
        AppPaths::resourceDir(), [](const QString& word) -> std::optional<QString> {
            const QString lemma = DictionaryService::englishLemmaForDisplay(word, appLemmatizer());
            return lemma.isEmpty() ? std::nullopt : std::optional<QString>(lemma);
        });
}
