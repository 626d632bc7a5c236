#pragma once

#include "app/CardLookupRoad.h"

#include <functional>

class AIConfigStore;
class AIInsightRoad;
class SpeakerFactory;
class WindowActivation;
class WindowCompositing;

// The card view the lookup road puts in its window: the definition card, over
// the app's AI settings, speaker factory and desktop parts, which must outlive it.
namespace DefinitionCardBuilder {
// A card without an AI insight section.
CardLookupRoad::CardView build(const CardLookupRoad::CardContent& content, AIConfigStore& aiConfig,
                               const SpeakerFactory& speakers, const WindowCompositing& compositing);
// The builder of cards whose AI insight runs on the given road, which must outlive them.
std::function<CardLookupRoad::CardView(const CardLookupRoad::CardContent&)>
withInsights(AIConfigStore& aiConfig, AIInsightRoad& aiInsights, const SpeakerFactory& speakers,
             const WindowCompositing& compositing);
// Builds a loading and a result card in a card window and draws them off
// screen, then drops them: the first card a gesture asks for would otherwise
// wait for its fonts to be found and loaded and its glyphs drawn.
void warmUp(AIConfigStore& aiConfig, const SpeakerFactory& speakers, const WindowCompositing& compositing,
            WindowActivation& activation);
} // namespace DefinitionCardBuilder
