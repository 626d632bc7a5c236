#pragma once

#include "services/AIConfigStore.h"
#include "services/AIInsightService.h"
#include "services/AIProviderClient.h"
#include "services/AIRecommendationService.h"

// The AI services as the app makes them (AppServices), for a test that hands
// them to views: the settings store (read from the settings as they are now),
// the provider client and the two services over it.
struct AIServicesRig
{
    AIConfigStore config;
    AIProviderClient client;
    AIInsightService insights{client};
    AIRecommendationService recommendations{client};
};
