/*
 * Checks at start-up whether the session can run the app, runs the binary as its clipboard-keeper
 * helper when main's arguments ask for it, and builds the Linux and X11 implementations behind the
 * services' interfaces. whyNoDesktop runs before the application object exists, and
 * toolkitConnected runs after, to release the connection the check held. desktopParts gathers the
 * smaller factories below into one AppServices::Parts and passes the keeper command on to the
 * simulated copy.
 */
#include "app/PlatformServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

// Xlib (in the X11 headers) after Qt: its macros (Bool, Status, None) break Qt headers.
#include "platform/linux/CommandAudioPlayer.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "platform/linux/PackageManagerUpdater.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "platform/linux/QtNetworkPath.h"
#include "platform/linux/WordNetDictionary.h"
#include "platform/linux/WordNetLemmatizer.h"
#include "platform/x11/X11ClipboardKeeper.h"
#include "platform/x11/X11GlobalInputMonitor.h"
#include "platform/x11/X11SelectionSource.h"
#include "platform/x11/X11SimulatedCopy.h"
#include "platform/x11/X11Support.h"
#include "platform/x11/X11WindowActivation.h"
#include "platform/x11/X11WindowCompositing.h"
#include "platform/x11/X11WindowFrame.h"
#include "services/journal/JournalStorage.h"
#include "utilities/AppPaths.h"
#include "utilities/Log.h"
#include "utilities/Settings.h"

namespace PlatformServices {
std::optional<QString> whyNoDesktop(int argc, char** argv)
{
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QByteArray display = qgetenv("DISPLAY");
    // Read as Qt reads its own options, which it takes with one dash or two.
    for (int i = 1; i + 1 < argc; ++i) {
        // Every "--" becomes "-", so "--platform" and "-platform" compare alike.
        const QByteArray option = QByteArray(argv[i]).replace("--", "-");
        if (option == "-platform") {
            platform = argv[i + 1];
        } else if (option == "-display") {
            display = argv[i + 1];
        }
    }
    // Refuses only when nothing names a display at all; a platform chosen explicitly is enough to
    // go on to the next checks.
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && platform.isEmpty()) {
        return QStringLiteral("Quillomarch needs a desktop session: no DISPLAY or WAYLAND_DISPLAY is set.");
    }
    // The first of Qt's choices, without its options ("xcb:option=…;wayland").
    const QByteArray first = platform.split(';').constFirst().split(':').constFirst();
    // Gestures, selections and the windows' places go through X whichever
    // desktop platform Qt is given: in a Wayland session the app needs
    // XWayland as much as Qt on X needs its server.
    const bool needsX = first.isEmpty() || first == "xcb" || first.startsWith("wayland");
    if (needsX && display.isEmpty()) {
        return QStringLiteral("Quillomarch cannot start: no X server answers, as no DISPLAY is set "
                              "(it needs X11 or XWayland).");
    }
    // The message quotes the display string as it was given, decoded in the local 8-bit encoding.
    if (needsX && !X11::displayAnswersHeld(display)) {
        return QStringLiteral("Quillomarch cannot start: no X server answers at display \"%1\".")
            .arg(QString::fromLocal8Bit(display));
    }
    return std::nullopt;
}

void toolkitConnected()
{
    X11::releaseHeldDisplay();
}

std::optional<int> runAsHelper(int argc, char** argv)
{
    // Helper mode needs exactly one argument equal to the keeper's argument; anything else is a
    // normal start.
    if (argc != 2 || qstrcmp(argv[1], X11ClipboardKeeper::argument) != 0) {
        return std::nullopt;
    }
    QFile input;
    // If standard input cannot be opened, the helper ends with status 1 without running the
    // keeper.
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return 1;
    }
    return X11ClipboardKeeper::run(input);
}

void whenTheDisplayGoes(QObject* owner, std::function<void(DisplayGone)> told)
{
    X11::watchConnectionLoss(owner, [told = std::move(told)](X11::DisplayLoss loss) {
        // Every loss except toolkitEnding is reported as found, so the app ends on its own terms.
        told(loss == X11::DisplayLoss::toolkitEnding ? DisplayGone::toolkitEnding : DisplayGone::found);
    });
}

QStringList clipboardKeeper()
{
    // The keeper is this same binary with the one argument runAsHelper recognises, so it starts
    // through that path.
    return {QCoreApplication::applicationFilePath(), QString::fromLatin1(X11ClipboardKeeper::argument)};
}

AppServices::Parts desktopParts(const QStringList& keeperCommand)
{
    AppServices::Parts parts;
    parts.networkPath = std::make_unique<QtNetworkPath>();
    parts.secrets = secretStore();
    // Stores the factory, not a player, so each player made reads the setting afresh.
    parts.makeAudioPlayer = audioPlayer;
    parts.selection = std::make_unique<X11SelectionSource>();
    // An empty keeperCommand is passed on unchanged.
    parts.copy = std::make_unique<X11SimulatedCopy>(nullptr, X11SimulatedCopy::ChordHold{}, keeperCommand);
    parts.input = std::make_unique<X11GlobalInputMonitor>();
    parts.dictionary = dictionaryDependencies();
    parts.displayLemmatizer = lemmatizer();
    parts.urlOpener = urlOpener();
    parts.windowActivation = windowActivation();
    parts.windowFrame = windowFrame();
    parts.windowCompositing = windowCompositing();
    parts.journalDatabasePath = JournalStorage::defaultDatabasePath();
    parts.resourceDir = AppPaths::resourceDir();
    return parts;
}

DictionaryService::Dependencies dictionaryDependencies()
{
    DictionaryService::Dependencies d;
    d.systemDictionary = std::make_unique<WordNetDictionary>();
    d.lemmatizer = std::make_unique<WordNetLemmatizer>();
    d.cacheDir = AppPaths::cachesDir() + QStringLiteral("/dictionary");
    d.localDictionaryPath = AppPaths::resourceDir() + QStringLiteral("/dictionary.json");
    return d;
}

std::unique_ptr<SecretStore> secretStore()
{
    return std::make_unique<QtKeychainSecretStore>();
}

std::unique_ptr<AudioPlayer> audioPlayer()
{
    // The command is read once, when this player is made.
    return std::make_unique<CommandAudioPlayer>(Settings::shared().value(SettingsKeys::audioPlayerCommand));
}

std::unique_ptr<Lemmatizer> lemmatizer()
{
    return std::make_unique<WordNetLemmatizer>();
}

std::unique_ptr<SoftwareUpdater> updater()
{
    // The lambda reads the setting each time it is called, not once here, so a changed preference
    // affects later checks.
    return std::make_unique<PackageManagerUpdater>(
        [] { return Settings::shared().value(SettingsKeys::automaticallyChecksForUpdates); });
}

std::unique_ptr<UrlOpener> urlOpener()
{
    return std::make_unique<DesktopUrlOpener>();
}

std::unique_ptr<WindowActivation> windowActivation()
{
    return std::make_unique<X11WindowActivation>();
}

std::unique_ptr<WindowFrame> windowFrame()
{
    return std::make_unique<X11WindowFrame>();
}

std::unique_ptr<WindowCompositing> windowCompositing()
{
    return std::make_unique<X11WindowCompositing>();
}
} // namespace PlatformServices
