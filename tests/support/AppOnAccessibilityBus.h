#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Another process's objects as a screen reader finds them on the AT-SPI bus,
// read by the bus's own Python client (atspi-tree.py) in a child process.
// Each call waits for that child, so the process read must not be this one:
// it would never answer.
namespace AppOnAccessibilityBus {

struct Node
{
    QString role;
    QString name;
    QString description;
    std::optional<QString> text; // a combo box's
    QStringList states;
    QStringList actions;
    QStringList keys; // the key bindings of its actions that have one
    QList<Node> children;

    bool has(const char* state) const { return states.contains(QLatin1String(state)); }
    QString describe() const;
};

// The process's tree, or nothing while it is not on the bus.
std::optional<Node> read(qint64 pid);
// The tree once check holds of it; nothing when the time is up.
std::optional<Node> waitFor(qint64 pid, const std::function<bool(const Node&)>& check, int timeoutMs = 60000);
// The tree once the main window shows on the bus with Explore's cards in it
// (the app has started as a user sees it); nothing when the time is up.
std::optional<Node> waitForMainWindow(qint64 pid);
// root and everything under it that shows, in the tree's order.
QList<Node> showing(const Node& root);
// root and everything under it, showing or not.
QList<Node> all(const Node& root);
// The app's showing windows so named.
QList<Node> windows(const Node& app, const QString& name);
// The focused object of the active window: each window keeps its own focus
// object while another is active.
std::optional<Node> focused(const Node& app);
// A reader's command: the first action of the first showing object so named
// (and of that role, when one is given).
bool press(qint64 pid, const QString& name, const QString& role = QString());

} // namespace AppOnAccessibilityBus
