#include "app/DefinitionCardBuilder.h"

#include "views/card/DefinitionPopupView.h"

namespace {
CardLookupRoad::CardView buildCard(const CardLookupRoad::CardContent& content, AIConfigStore& aiConfig,
                                   const SpeakerFactory& speakers, AIInsightRoad* aiInsights)
{
    auto* view = new DefinitionPopupView(aiConfig, speakers, content.word, content.result, content.isLoading,
                                         content.onAddToJournal, content.onAddAIInsightToJournal,
                                         content.onDismiss, content.onAIInsightLoaded, aiInsights);
    return {view, view->margin(), [view](int height) { view->setMaximumCardHeight(height); }};
}
} // namespace

CardLookupRoad::CardView DefinitionCardBuilder::build(const CardLookupRoad::CardContent& content,
                                                      AIConfigStore& aiConfig, const SpeakerFactory& speakers)
{
    return buildCard(content, aiConfig, speakers, nullptr);
}

std::function<CardLookupRoad::CardView(const CardLookupRoad::CardContent&)>
DefinitionCardBuilder::withInsights(AIConfigStore& aiConfig, AIInsightRoad& aiInsights,
                                    const SpeakerFactory& speakers)
{
    AIConfigStore* config = &aiConfig;
    AIInsightRoad* road = &aiInsights;
    const SpeakerFactory* factory = &speakers;
    return [config, road, factory](const CardLookupRoad::CardContent& content) {
        return buildCard(content, *config, *factory, road);
    };
}
