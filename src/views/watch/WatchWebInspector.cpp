#include "views/watch/WatchWebInspector.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace WatchWebInspector {

namespace {
void openTools(QWebEngineView* view)
{
    QWebEnginePage* page = view->page();
    QWebEnginePage* tools = page->devToolsPage();
    if (!tools) {
        auto* window = new QWebEngineView();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Inspector"));
        window->resize(900, 600);
        // The tools share the inspected page's profile.
        auto* toolsPage = new QWebEnginePage(page->profile(), window);
        window->setPage(toolsPage);
        page->setDevToolsPage(toolsPage);
        QObject::connect(view, &QObject::destroyed, window, &QObject::deleteLater);
        window->show();
    }
    page->triggerAction(QWebEnginePage::InspectElement);
}
} // namespace

void enable(QWebEngineView* view)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [view](const QPoint& pos) {
        // The engine's menu needs the engine's request; a request from anywhere
        // else (the menu key before the page answered) has none.
        if (!view->lastContextMenuRequest()) {
            return;
        }
        QMenu* menu = view->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The engine's own entry does nothing until tools are attached: ours
        // attaches them first.
        menu->removeAction(view->pageAction(QWebEnginePage::InspectElement));
        menu->addSeparator();
        QAction* open = menu->addAction(QStringLiteral("Inspect"));
        QPointer<QWebEngineView> guard(view);
        QObject::connect(open, &QAction::triggered, view, [guard] {
            if (guard) {
                openTools(guard);
            }
        });
        menu->popup(view->mapToGlobal(pos));
    });
}

} // namespace WatchWebInspector
