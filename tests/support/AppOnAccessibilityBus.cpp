#include "AppOnAccessibilityBus.h"

#include "AtspiReader.h"
#include "TestBuildPaths.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {
const char* const treeScript = QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-tree.py";

AppOnAccessibilityBus::Node parse(const QJsonObject& object)
{
    AppOnAccessibilityBus::Node node;
    node.role = object.value("role").toString();
    node.name = object.value("name").toString();
    node.description = object.value("description").toString();
    if (object.contains("text")) {
        node.text = object.value("text").toString();
    }
    for (const QJsonValue& state : object.value("states").toArray()) {
        node.states << state.toString();
    }
    for (const QJsonValue& action : object.value("actions").toArray()) {
        node.actions << action.toString();
    }
    for (const QJsonValue& key : object.value("keys").toArray()) {
        node.keys << key.toString();
    }
    for (const QJsonValue& child : object.value("children").toArray()) {
        node.children << parse(child.toObject());
    }
    return node;
}

// The tree script's answer; empty when it did not finish.
QJsonObject runTreeScript(const QStringList& arguments)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(AtspiReader::python(), QStringList{QString::fromUtf8(treeScript)} + arguments);
    // A walk of the whole tree over the bus: many round trips, slow on a busy machine.
    if (!reader.waitForFinished(120000)) {
        reader.kill();
        reader.waitForFinished(10000);
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}
} // namespace

QString AppOnAccessibilityBus::Node::describe() const
{
    return QStringLiteral("[%1] \"%2\" {%3}").arg(role, name, states.join(','));
}

std::optional<AppOnAccessibilityBus::Node> AppOnAccessibilityBus::read(qint64 pid)
{
    const QJsonObject answer = runTreeScript({QString::number(pid)});
    if (!answer.value("found").toBool()) {
        return std::nullopt;
    }
    return parse(answer.value("application").toObject());
}

std::optional<AppOnAccessibilityBus::Node>
AppOnAccessibilityBus::waitFor(qint64 pid, const std::function<bool(const Node&)>& check, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        const std::optional<Node> tree = read(pid);
        if (tree && check(*tree)) {
            return tree;
        }
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<AppOnAccessibilityBus::Node> AppOnAccessibilityBus::waitForMainWindow(qint64 pid)
{
    return waitFor(pid, [](const Node& app) {
        for (const Node& window : windows(app, QStringLiteral("Quillomarch"))) {
            for (const Node& node : showing(window)) {
                if (node.name.endsWith(QLatin1String(", word of the day"))) {
                    return true;
                }
            }
        }
        return false;
    });
}

QList<AppOnAccessibilityBus::Node> AppOnAccessibilityBus::showing(const Node& root)
{
    QList<Node> found;
    if (!root.has("showing")) {
        return found;
    }
    found << root;
    for (const Node& child : root.children) {
        found << showing(child);
    }
    return found;
}

QList<AppOnAccessibilityBus::Node> AppOnAccessibilityBus::all(const Node& root)
{
    QList<Node> found{root};
    for (const Node& child : root.children) {
        found << all(child);
    }
    return found;
}

QList<AppOnAccessibilityBus::Node> AppOnAccessibilityBus::windows(const Node& app, const QString& name)
{
    QList<Node> found;
    for (const Node& window : app.children) {
        if (window.name == name && window.has("showing")) {
            found << window;
        }
    }
    return found;
}

std::optional<AppOnAccessibilityBus::Node> AppOnAccessibilityBus::focused(const Node& app)
{
    for (const Node& window : app.children) {
        if (!window.has("active")) {
            continue;
        }
        for (const Node& node : showing(window)) {
            if (node.has("focused")) {
                return node;
            }
        }
    }
    return std::nullopt;
}

bool AppOnAccessibilityBus::press(qint64 pid, const QString& name, const QString& role)
{
    QStringList arguments{QString::number(pid), "--press", name};
    if (!role.isEmpty()) {
        arguments << "--role" << role;
    }
    return runTreeScript(arguments).value("pressed").toBool();
}
