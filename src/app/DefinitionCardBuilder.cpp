#include "app/DefinitionCardBuilder.h"

#include "views/card/DefinitionPopupView.h"

CardLookupRoad::CardView DefinitionCardBuilder::build(const CardLookupRoad::CardContent& content,
                                                      AIConfigStore& aiConfig, AIInsightService& aiInsights)
{
    auto* view = new DefinitionPopupView(
        aiConfig, aiInsights, content.word, content.result, content.isLoading, content.onAddToJournal,
        content.onAddAIInsightToJournal, content.onDismiss, content.onAIInsightLoaded);
    return {view, view->margin()};
}
