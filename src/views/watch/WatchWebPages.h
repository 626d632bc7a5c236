#pragma once

#include "views/watch/WatchPages.h"

#include <QStringList>

#include <functional>
#include <optional>

class WordHighlightData;

// The tab's pages on the real web views: the browse view and the player view,
// each followed by a navigator of its own.
namespace WatchWebPages {
// The word levels the player pages colour captions by; asked for at each
// player page, so the lists are read only once a video plays.
using WordLevels = std::function<WordHighlightData&()>;
// Without pages, and with the reason, where the engine would refuse to start them.
WatchPageFactory factory(WordLevels levels);

// The engine's pages run in a sandbox that does not start for the root
// user; there the engine ends the whole process at its first page. It starts
// them only when its sandbox was switched off outside the app: by
// QTWEBENGINE_DISABLE_SANDBOX being set, or "--no-sandbox" among its flags
// (QTWEBENGINE_CHROMIUM_FLAGS when set, else the arguments after
// "--webEngineArgs"). The app itself never switches it off.
bool engineRefusesToStart(bool isRoot, bool disableSandboxSet, const std::optional<QString>& chromiumFlags,
                          const QStringList& arguments);
// The same for this process.
bool engineRefusesToStart();
} // namespace WatchWebPages
