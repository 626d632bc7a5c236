#pragma once

#include "services/dictionary/RecentLookups.h"

// A recent-lookups list that counts its refreshes.
class FakeRecentLookups : public RecentLookups
{
public:
    void refreshRecentLookups() override { ++refreshes; }

    int refreshes = 0;
};
