#pragma once

#include "views/watch/WatchPages.h"

// The tab's pages on the real web views: the browse view and the player view,
// each followed by a navigator of its own.
namespace WatchWebPages {
WatchPageFactory factory();
} // namespace WatchWebPages
