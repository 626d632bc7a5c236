// The Watch tab's browse view in a process of its own, started the way the
// app starts, for the tests that need the process to survive (or not) how it
// draws. Prints "sceneGraph software" or "sceneGraph gl", then "rendered"
// once a page has been drawn in its colour, and ends with 0; 1 when the
// page was not drawn within a minute.
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "app/GraphicsChoice.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubeBrowseView.h"

#include <QApplication>
#include <QQuickWindow>
#include <QtTest>

#include <cstdio>

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    GraphicsChoice::applyBeforeApplication();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    const QColor colour(0x11, 0xaa, 0x88);
    // From a web address: the view loads nothing else (setHtml's data: address neither).
    LoopbackHttpServer server;
    server.route("/colour", LoopbackHttpServer::Reply{200,
                                                      {{"Content-Type", "text/html"}},
                                                      QStringLiteral("<html><body style='margin:0;background:%1'>"
                                                                     "</body></html>")
                                                          .arg(colour.name())
                                                          .toUtf8()});
    YouTubeBrowseView view(WatchWebProfile::shared());
    view.resize(320, 240);
    view.load(QUrl(server.baseUrl().toString() + QStringLiteral("/colour")));
    view.show();
    const bool rendered = QTest::qWaitFor(
        [&] {
            const QImage frame = view.grab().toImage();
            return !frame.isNull() && frame.pixelColor(frame.rect().center()).rgb() == colour.rgb();
        },
        60000);
    const bool software = QQuickWindow::sceneGraphBackend() == QLatin1String("software");
    std::printf("sceneGraph %s\n", software ? "software" : "gl");
    if (rendered)
        std::printf("rendered\n");
    std::fflush(stdout);
    return rendered ? 0 : 1;
}
