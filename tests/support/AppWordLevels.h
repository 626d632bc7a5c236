#pragma once

#include "services/DictionaryService.h"
#include "services/watch/WordHighlightData.h"
#include "utilities/AppPaths.h"

#include <memory>

// The word levels as the app reads them (AppServices::wordLevels): the shipped
// lists, each word's lemma from the system's lemmatiser.
inline std::unique_ptr<WordHighlightData> appWordLevels()
{
    return std::make_unique<WordHighlightData>(
        AppPaths::resourceDir(), [](const QString& word) -> std::optional<QString> {
            const QString lemma = DictionaryService::englishLemmaForDisplay(word);
            return lemma.isEmpty() ? std::nullopt : std::optional<QString>(lemma);
        });
}
