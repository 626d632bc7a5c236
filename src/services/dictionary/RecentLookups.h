#pragma once

// The list of recently looked-up words, rebuilt from what the dictionary
// cache holds. DictionaryService is the app's; tests hand a fake.
class RecentLookups
{
public:
    virtual ~RecentLookups() = default;

    // Rebuilds the list in the background; its owner tells when it changed.
    virtual void refreshRecentLookups() = 0;
};
