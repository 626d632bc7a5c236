#include "app/DefinitionCardBuilder.h"

#include "app/KeyablePanel.h"
#include "views/card/DefinitionPopupView.h"

#include <QImage>

namespace {
CardLookupRoad::CardView buildCard(const CardLookupRoad::CardContent& content, AIConfigStore& aiConfig,
                                   const SpeakerFactory& speakers, const WindowCompositing& compositing,
                                   AIInsightRoad* aiInsights)
{
    auto* view =
        new DefinitionPopupView(aiConfig, speakers, compositing, content.word, content.result, content.isLoading,
                                content.onAddToJournal, content.onDismiss, content.onAIInsightLoaded, aiInsights);
    return {view, view->margin(), [view](int height) { view->setMaximumCardHeight(height); },
            [view] { view->tellReader(); }};
}
} // namespace

CardLookupRoad::CardView DefinitionCardBuilder::build(const CardLookupRoad::CardContent& content,
                                                      AIConfigStore& aiConfig, const SpeakerFactory& speakers,
                                                      const WindowCompositing& compositing)
{
    return buildCard(content, aiConfig, speakers, compositing, nullptr);
}

std::function<CardLookupRoad::CardView(const CardLookupRoad::CardContent&)>
DefinitionCardBuilder::withInsights(AIConfigStore& aiConfig, AIInsightRoad& aiInsights,
                                    const SpeakerFactory& speakers, const WindowCompositing& compositing)
{
    AIConfigStore* config = &aiConfig;
    AIInsightRoad* road = &aiInsights;
    const SpeakerFactory* factory = &speakers;
    const WindowCompositing* windows = &compositing;
    return [config, road, factory, windows](const CardLookupRoad::CardContent& content) {
        return buildCard(content, *config, *factory, *windows, road);
    };
}

void DefinitionCardBuilder::warmUp(AIConfigStore& aiConfig, const SpeakerFactory& speakers,
                                   const WindowCompositing& compositing, WindowActivation& activation)
{
    // Every letter, in the card's faces: the heading, numbers, definition,
    // example and source line each use one of their own.
    DictionaryResult sample;
    sample.word = QStringLiteral("Quillomarch");
    Meaning meaning;
    meaning.partOfSpeech = QStringLiteral("noun");
    meaning.definitions.push_back(Definition{QStringLiteral("the quick brown fox jumps over the lazy dog; 1234567890"),
                                             QStringLiteral("\"Pack my box with five dozen liquor jugs\""),
                                             std::nullopt, std::nullopt});
    sample.meanings.push_back(meaning);
    sample.sourceUrls = QStringList{QStringLiteral("WordNet")};
    for (const bool loading : {true, false}) {
        KeyablePanel panel(activation);
        auto* view = new DefinitionPopupView(aiConfig, speakers, compositing, sample.word, sample, loading, {}, {},
                                             {}, nullptr);
        panel.setTranslucent(view->margin() > 0);
        panel.setContentView(view);
        panel.resize(view->sizeHint());
        // Its platform window too, never mapped.
        panel.winId();
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        panel.render(&image);
    }
}
