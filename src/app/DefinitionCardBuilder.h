#pragma once

#include "app/CardLookupRoad.h"

#include <functional>

class AIInsightRoad;

// The card view the lookup road puts in its window: the definition card.
namespace DefinitionCardBuilder {
// A card without an AI insight section.
CardLookupRoad::CardView build(const CardLookupRoad::CardContent& content);
// The builder of cards whose AI insight runs on the given road, which must outlive them.
std::function<CardLookupRoad::CardView(const CardLookupRoad::CardContent&)> withInsights(AIInsightRoad& aiInsights);
} // namespace DefinitionCardBuilder
