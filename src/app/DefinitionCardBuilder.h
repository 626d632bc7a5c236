#pragma once

#include "app/CardLookupRoad.h"

class AIConfigStore;
class AIInsightService;

// The card view the lookup road puts in its window: the definition card,
// with the app's AI settings and insight service.
namespace DefinitionCardBuilder {
CardLookupRoad::CardView build(const CardLookupRoad::CardContent& content, AIConfigStore& aiConfig,
                               AIInsightService& aiInsights);
}
