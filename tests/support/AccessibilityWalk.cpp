#include "AccessibilityWalk.h"

#include <QAccessible>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

namespace AccessibilityWalk {

namespace {
bool isItemView(QAccessible::Role role)
{
    return role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree;
}

void collect(QAccessibleInterface* object, QList<Node>& nodes, int depth)
{
    if (!object || !object->isValid() || depth > 60) {
        return;
    }
    const QAccessible::State state = object->state();
    if (state.invisible) {
        return;
    }
    nodes.append({object, object->role(), object->text(QAccessible::Name), state});
    if (isItemView(object->role())) {
        return;
    }
    for (int i = 0; i < object->childCount(); ++i) {
        collect(object->child(i), nodes, depth + 1);
    }
}
} // namespace

QList<Node> showing(QAccessibleInterface* root)
{
    QList<Node> nodes;
    collect(root, nodes, 0);
    return nodes;
}

QList<Node> showing(QWidget* root)
{
    return showing(QAccessible::queryAccessibleInterface(root));
}

bool repeatsName(const QString& description, const QString& name)
{
    if (description.trimmed().isEmpty()) {
        return false;
    }
    // The name whole within it, as words of it ("Reload" in "Reload the page", not in "Reloads").
    const QRegularExpression holdsName(
        QStringLiteral("(^|\\W)%1($|\\W)").arg(QRegularExpression::escape(name.trimmed())),
        QRegularExpression::CaseInsensitiveOption);
    if (!name.trimmed().isEmpty() && holdsName.match(description).hasMatch()) {
        return true;
    }
    static const QRegularExpression word(QStringLiteral("\\w+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> named;
    for (auto it = word.globalMatch(name); it.hasNext();) {
        named.insert(it.next().captured().toLower());
    }
    for (auto it = word.globalMatch(description); it.hasNext();) {
        if (!named.contains(it.next().captured().toLower())) {
            return false;
        }
    }
    return true;
}

bool isInteractive(const Node& node)
{
    switch (node.role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::MenuItem:
        return true;
    default:
        return node.state.focusable;
    }
}

QStringList faults(QAccessibleInterface* root)
{
    QStringList found;
    QHash<QString, QStringList> byName;
    for (const Node& node : showing(root)) {
        QObject* object = node.object->object();
        const auto* widget = qobject_cast<QWidget*>(object);
        if (widget && widget->isWindow() && node.role != QAccessible::Window && node.role != QAccessible::Dialog &&
            node.role != QAccessible::ToolTip && node.role != QAccessible::PopupMenu) {
            found << QStringLiteral("window %1 has role %2, not a frame or a dialog")
                         .arg(describe(node.object))
                         .arg(int(node.role), 0, 16);
        }
        const QString description = node.object->text(QAccessible::Description);
        if (repeatsName(description, node.name)) {
            found << QStringLiteral("%1 is described by its name again: \"%2\"")
                         .arg(describe(node.object), description);
        }
        if ((node.role == QAccessible::Graphic || node.role == QAccessible::LayeredPane) &&
            node.name.trimmed().isEmpty()) {
            found << QStringLiteral("a reader finds %1 and nothing to call it").arg(describe(node.object));
        }
        if (!isInteractive(node)) {
            continue;
        }
        for (int i = 0; i < node.object->childCount(); ++i) {
            QAccessibleInterface* part = node.object->child(i);
            if (!part || part->state().invisible || part->role() != QAccessible::StaticText) {
                continue;
            }
            const QString says = part->text(QAccessible::Name).trimmed();
            if (!says.isEmpty() && (says == node.name.trimmed() || says == description.trimmed())) {
                found << QStringLiteral("%1 holds a label saying it again: \"%2\"")
                             .arg(describe(node.object), says);
            }
        }
        const QString name = node.name.trimmed();
        if (name.isEmpty()) {
            found << QStringLiteral("no name: %1").arg(describe(node.object));
        } else {
            byName[name] << describe(node.object);
        }
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (it.value().size() >= 3) {
            found << QStringLiteral("%1 controls share the name \"%2\"").arg(it.value().size()).arg(it.key());
        }
    }
    return found;
}

QStringList faults(QWidget* root)
{
    return faults(QAccessible::queryAccessibleInterface(root));
}

QList<Node> controlsNamed(QWidget* root, const QString& name)
{
    QList<Node> named;
    for (const Node& node : showing(root)) {
        if (isInteractive(node) && node.name == name) {
            named << node;
        }
    }
    return named;
}

QAccessibleInterface* control(QWidget* root, const QString& name)
{
    const QList<Node> named = controlsNamed(root, name);
    return named.size() == 1 ? named.first().object : nullptr;
}

QStringList controlNames(QWidget* root)
{
    QStringList names;
    for (const Node& node : showing(root)) {
        if (isInteractive(node)) {
            names << node.name;
        }
    }
    return names;
}

QString describe(QAccessibleInterface* object)
{
    if (!object) {
        return QStringLiteral("(none)");
    }
    QObject* backing = object->object();
    return QStringLiteral("%1 \"%2\" (role 0x%3, %4)")
        .arg(backing ? QString::fromLatin1(backing->metaObject()->className()) : QStringLiteral("-"),
             object->text(QAccessible::Name))
        .arg(int(object->role()), 0, 16)
        .arg(backing ? backing->objectName() : QString());
}

} // namespace AccessibilityWalk
