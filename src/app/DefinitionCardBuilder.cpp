#include "app/DefinitionCardBuilder.h"

#include "views/card/DefinitionPopupView.h"

namespace {
CardLookupRoad::CardView buildCard(const CardLookupRoad::CardContent& content, AIConfigStore& aiConfig,
                                   AIInsightRoad* aiInsights)
{
    auto* view = new DefinitionPopupView(aiConfig, content.word, content.result, content.isLoading,
                                         content.onAddToJournal, content.onAddAIInsightToJournal,
                                         content.onDismiss, content.onAIInsightLoaded, aiInsights);
    return {view, view->margin(), [view](int height) { view->setMaximumCardHeight(height); }};
}
} // namespace

CardLookupRoad::CardView DefinitionCardBuilder::build(const CardLookupRoad::CardContent& content,
                                                      AIConfigStore& aiConfig)
{
    return buildCard(content, aiConfig, nullptr);
}

std::function<CardLookupRoad::CardView(const CardLookupRoad::CardContent&)>
DefinitionCardBuilder::withInsights(AIConfigStore& aiConfig, AIInsightRoad& aiInsights)
{
    AIConfigStore* config = &aiConfig;
    AIInsightRoad* road = &aiInsights;
    return [config, road](const CardLookupRoad::CardContent& content) {
        return buildCard(content, *config, road);
    };
}
