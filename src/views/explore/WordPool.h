#pragma once

#include "views/explore/DailyWordEntry.h"

#include <QList>

// The 144 built-in words behind the Words of the Day and "Recommended for
// you". Row order matters: the daily choice addresses rows by index.
namespace WordPool {
// Built on first use (safe from any thread), never changed afterwards.
const QList<DailyWordEntry>& wordPool();
} // namespace WordPool
