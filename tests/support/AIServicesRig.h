#pragma once

#include "TestHttp.h"
#include "TestKeychain.h"
#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightCache.h"
#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"
#include "services/ai/AIProviderClient.h"
#include "services/ai/AIRecommendationService.h"

// The AI services as the app makes them (AppServices), for a test that hands
// them to views: the settings store (read from the settings as they are now),
// the provider client over the shared network client, the two services over it,
// the insight cache and the insight road.
struct AIServicesRig
{
    AIConfigStore config{testKeychain()};
    AIProviderClient client{testHttp()};
    AIInsightService insights{client};
    AIRecommendationService recommendations{client};
    AIInsightCache cache;
    AIInsightRoad road{config, cache, insights};
};
