#include "app/QuillomarchApp.h"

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
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillomarch"));
    QApplication::setOrganizationName(QStringLiteral("Quillomarch"));
    QApplication::setDesktopFileName(QStringLiteral("quillomarch"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLOMARCH_VERSION));
    QuillomarchApp app;
    return app.run();
}
