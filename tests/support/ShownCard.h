#pragma once

#include "app/CardLookupRoad.h"
#include "app/KeyablePanel.h"
#include "views/card/DefinitionPopupView.h"

// The result card the road has on screen, or null while it shows none or
// still shows the loading card.
inline DefinitionPopupView* shownResultCard(const CardLookupRoad& road)
{
    KeyablePanel* panel = road.popupWindow();
    auto* view = panel && panel->isVisible() ? qobject_cast<DefinitionPopupView*>(panel->contentView()) : nullptr;
    return view && !view->isLoading() ? view : nullptr;
}
