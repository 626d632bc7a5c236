#pragma once

class QWebEngineView;

// "Inspect" in the page's context menu opens the engine's developer tools
// in a window of their own. No remote-debugging port is ever opened.
namespace WatchWebInspector {
void enable(QWebEngineView* view);
}
