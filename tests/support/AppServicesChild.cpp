// The app's services in a process of their own, ended as the app ends them:
//   AppServicesChild <folder> <word>...  looks each word up (the fake system
//                                        dictionary knows them all) and quits
//                                        at the last answer; the owner is
//                                        destroyed on the way out, as at quit.
#include "FakeNetworkPath.h"
#include "FakeGlobalInputMonitor.h"
#include "FakeLemmatizer.h"
#include "FakeSecretStore.h"
#include "FakeSelectionSource.h"
#include "FakeSimulatedCopy.h"
#include "FakeSystemDictionary.h"
#include "FakeUrlOpener.h"
#include "FakeWindows.h"

#include "app/AppServices.h"
#include "app/PlatformServices.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        return 2;
    }
    const QString folder = args.at(1);
    const QStringList words = args.mid(2);
    auto system = std::make_shared<FakeSystemDictionary>();
    for (const QString& word : words) {
        system->setEntry(word, word + QStringLiteral(" |  | noun a thing named ") + word + QLatin1Char('.'));
    }
    AppServices::Parts parts;
    parts.networkPath = std::make_unique<FakeNetworkPath>();
    parts.secrets = std::make_unique<FakeSecretStore>();
    parts.makeAudioPlayer = &PlatformServices::audioPlayer;
    parts.displayLemmatizer = std::make_unique<FakeLemmatizer>();
    parts.selection = std::make_unique<FakeSelectionSource>();
    parts.copy = std::make_unique<FakeSimulatedCopy>();
    parts.input = std::make_unique<FakeGlobalInputMonitor>();
    parts.urlOpener = std::make_unique<FakeUrlOpener>();
    parts.windowActivation = std::make_unique<FakeWindowActivation>();
    parts.windowFrame = std::make_unique<FakeWindowFrame>();
    parts.windowCompositing = std::make_unique<FakeWindowCompositing>();
    parts.dictionary.systemDictionary = system;
    parts.dictionary.lemmatizer = std::make_shared<FakeLemmatizer>();
    parts.dictionary.cacheDir = folder + QStringLiteral("/dictionary");
    parts.journalDatabasePath = folder + QStringLiteral("/journal.db");
    parts.resourceDir = folder;
    auto services = std::make_unique<AppServices>(std::move(parts));
    services->dictionary().waitForStartupLoad();

    auto left = std::make_shared<qsizetype>(words.size());
    for (const QString& word : words) {
        services->dictionary().lookup(word, true, [left](Decoded<DictionaryResult>) {
            if (--*left == 0) {
                QCoreApplication::exit(0);
            }
        });
    }
    const int code = QApplication::exec();
    // As QuillomarchApp::run ends: the services go before the process does.
    services.reset();
    return code;
}
