#pragma once

#include "app/AppServices.h"
#include "platform/SoftwareUpdater.h"
#include "services/dictionary/DictionaryService.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The app's one place outside src/platform/ that names the Linux
// implementations. Services and views see the interfaces.
namespace PlatformServices {
// The desktop's parts and the user's folders for the app's services.
// keeperCommand: the command that keeps the user's clipboard once the app
// has ended holding it (empty: the clipboard ends with the process).
AppServices::Parts desktopParts(const QStringList& keeperCommand = {});
// This binary started as the clipboard's keeper (see runAsHelper): the app's.
QStringList clipboardKeeper();
// The dictionary's desktop parts (WordNet) and the user's folders.
DictionaryService::Dependencies dictionaryDependencies();
// The session's keyring.
std::unique_ptr<SecretStore> secretStore();
// The audio player the settings name; a fresh one per word, so a changed
// setting takes effect at the next.
std::unique_ptr<AudioPlayer> audioPlayer();
// WordNet's lemmatiser.
std::unique_ptr<Lemmatizer> lemmatizer();
// The distribution's package manager, for the update check.
std::unique_ptr<SoftwareUpdater> updater();
// The desktop's browser, through xdg-open.
std::unique_ptr<UrlOpener> urlOpener();
// The window manager's side of our windows, on X.
std::unique_ptr<WindowActivation> windowActivation();
std::unique_ptr<WindowFrame> windowFrame();
std::unique_ptr<WindowCompositing> windowCompositing();

// Why the app cannot start in this session, as one line for the user, or
// nothing: no display is named at all, or no X server answers where the app
// needs one (where Qt would end the process with an abort): on X, and in a
// Wayland session too, since the desktop parts work through XWayland. A
// platform chosen with QT_QPA_PLATFORM or -platform other than X or Wayland
// is left to Qt. Call before the application object exists, with main's
// arguments. The X server's check keeps its connection until
// toolkitConnected(): on a bare server (xinit's, a virtual display started
// for the app) the app is the first client, and the server would start
// afresh as that connection closed, under the toolkit's own connecting.
std::optional<QString> whyNoDesktop(int argc, char** argv);
// Closes the display check's connection. Call once the application object
// exists: the toolkit has connected then.
void toolkitConnected();

// When main's arguments start the binary as one of the app's own helpers
// (the clipboard's keeper once the app has ended), runs it and gives its exit
// status; otherwise nothing. Call first, before anything else of the app.
std::optional<int> runAsHelper(int argc, char** argv);

// The exit status when the X server went away (a logout, a crashed server):
// the same as Qt's own ending when it notices first.
inline constexpr int displayLostExitCode = 1;
// How the X server's going away reached the app.
enum class DisplayGone
{
    // The app runs on, and ends itself as it chooses.
    found,
    // Qt is ending the process from inside a call of its own: whatever the
    // app still has to do (the journal's changes) is done before the report
    // returns, within a bound of its own and without a window, and the app
    // ends the process itself there; nothing may unwind through Qt's call.
    toolkitEnding,
};
// Tells the app, once, on the main thread, when the X server goes away,
// whichever connection notices first, while owner lives. Call once the
// application object exists.
void whenTheDisplayGoes(QObject* owner, std::function<void(DisplayGone)> told);
} // namespace PlatformServices
