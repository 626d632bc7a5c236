#pragma once

#include "models/DictionaryResult.h"
#include "utilities/Decoded.h"

#include <QString>

#include <functional>

// One word to its dictionary result. DictionaryService is the app's; tests
// hand a fake that answers (or holds) each lookup.
class WordLookup
{
public:
    using Completion = std::function<void(Decoded<DictionaryResult>)>;

    virtual ~WordLookup() = default;

    // Calls the completion once, on the main thread. With recordRecentLookup
    // a successful result's word becomes the newest recent lookup.
    virtual void lookup(const QString& word, bool recordRecentLookup, Completion completion) = 0;
};
