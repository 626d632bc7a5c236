#include "app/AppWiring.h"
#include "app/GraphicsChoice.h"
#include "app/PlatformServices.h"
#include "app/QuillomarchApp.h"
#include "views/watch/WatchWebPages.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (const auto status = PlatformServices::runAsHelper(argc, argv)) {
        return *status;
    }
    if (const auto problem = PlatformServices::whyNoDesktop(argc, argv)) {
        std::fprintf(stderr, "%s\n", problem->toLocal8Bit().constData());
        return 1;
    }
    // Both must be settled before the application object exists.
    GraphicsChoice::applyBeforeApplication();
    // The Watch tab's web views share GL contexts with the widgets.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    PlatformServices::toolkitConnected();
    QApplication::setApplicationName(QStringLiteral("Quillomarch"));
    QApplication::setOrganizationName(QStringLiteral("Quillomarch"));
    QApplication::setDesktopFileName(QStringLiteral("quillomarch"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLOMARCH_VERSION));
    // Only the app links the web engine; tests give the Watch tab their own pages.
    AppWiring::setWatchPages(&WatchWebPages::factory);
    QuillomarchApp app;
    return app.run();
}
