#pragma once

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>

#include <memory>
#include <utility>

// The script's value once the page has answered (null after a minute: a loaded machine can be that slow). The answer
// may come after the wait gave up: it lands in shared state, never on the stack.
// Header only, so the support library does not link the web engine.
// In the page's own script world unless another is named (the app's scripts
// keep what they know in a world of their own).
inline QVariant evalJs(QWebEngineView* view, const QString& script, quint32 world = QWebEngineScript::MainWorld)
{
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view->page()->runJavaScript(script, world, [state](const QVariant& value) {
        state->first = true;
        state->second = value;
    });
    (void)QTest::qWaitFor([&] { return state->first; }, 60000);
    return state->second;
}
