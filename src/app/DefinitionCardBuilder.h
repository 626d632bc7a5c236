#pragma once

#include "app/CardLookupRoad.h"

// The card view the lookup road puts in its window: the definition card.
namespace DefinitionCardBuilder {
CardLookupRoad::CardView build(const CardLookupRoad::CardContent& content);
}
