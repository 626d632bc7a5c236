#include "app/DefinitionCardBuilder.h"

#include "views/card/DefinitionPopupView.h"

namespace {
CardLookupRoad::CardView buildCard(const CardLookupRoad::CardContent& content, AIInsightRoad* aiInsights)
{
    auto* view = new DefinitionPopupView(content.word, content.result, content.isLoading, content.onAddToJournal,
                                         content.onAddAIInsightToJournal, content.onDismiss,
                                         content.onAIInsightLoaded, aiInsights);
    return {view, view->margin()};
}
} // namespace

CardLookupRoad::CardView DefinitionCardBuilder::build(const CardLookupRoad::CardContent& content)
{
    return buildCard(content, nullptr);
}

std::function<CardLookupRoad::CardView(const CardLookupRoad::CardContent&)>
DefinitionCardBuilder::withInsights(AIInsightRoad& aiInsights)
{
    AIInsightRoad* road = &aiInsights;
    return [road](const CardLookupRoad::CardContent& content) { return buildCard(content, road); };
}
