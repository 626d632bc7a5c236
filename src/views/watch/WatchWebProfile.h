#pragma once

class QWebEngineProfile;

// The one web profile of the Watch tab's pages: cookies and storage under
// the app's data folder, its cache under the app's cache folder, and a
// desktop-browser User-Agent. Made on first use and never destroyed, so it
// outlives every page that uses it.
namespace WatchWebProfile {
QWebEngineProfile* shared();
}
