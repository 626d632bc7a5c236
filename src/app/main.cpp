#include "app/AppWiring.h"
#include "app/GraphicsChoice.h"
#include "app/QuillomarchApp.h"
#include "views/watch/WatchWebPages.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (!hasDisplay) {
        std::fputs("Quillomarch needs a desktop session: no DISPLAY or WAYLAND_DISPLAY is set.\n", stderr);
        return 1;
    }
    // Both must be settled before the application object exists.
    GraphicsChoice::applyBeforeApplication();
    // The Watch tab's web views share GL contexts with the widgets.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillomarch"));
    QApplication::setOrganizationName(QStringLiteral("Quillomarch"));
    QApplication::setDesktopFileName(QStringLiteral("quillomarch"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLOMARCH_VERSION));
    // Only the app links the web engine; tests give the Watch tab their own pages.
    AppWiring::setWatchPages(&WatchWebPages::factory);
    QuillomarchApp app;
    return app.run();
}
