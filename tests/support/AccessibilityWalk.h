#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QAccessibleInterface;
class QWidget;

// What a screen reader finds in a window, read from the same accessibility
// tree Qt serves on the AT-SPI bus: the objects it shows, in the tree's order,
// and the faults that shut a listener out.
namespace AccessibilityWalk {

struct Node
{
    QAccessibleInterface* object = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QAccessible::State state;
};

// Every showing object under root (root included), depth first. The cells of
// tables and lists are left out: they are the view's data, read by column.
QList<Node> showing(QAccessibleInterface* root);
QList<Node> showing(QWidget* root);

// A control a listener can act on: a button, field, picker, tab, link, or
// anything that takes the keyboard focus.
bool isInteractive(const Node& node);

// What is wrong, one line each, empty when nothing is: an interactive object
// without a name, a name shared by three or more interactive objects, a
// top-level window that is not a frame or a dialog, a description that says
// the name again (see repeatsName), a picture or a layered pane a reader
// finds without a name, a label inside a control that says the control's
// name or description again.
QStringList faults(QWidget* root);
QStringList faults(QAccessibleInterface* root);

// Whether a description heard after the name adds nothing to it: it holds
// the name, or every word of it is one of the name's (a placeholder that
// only says the name again, an ellipsis or a dash says nothing new).
bool repeatsName(const QString& description, const QString& name);

// The showing interactive objects under root, by name.
QList<Node> controlsNamed(QWidget* root, const QString& name);
// The one showing interactive object with that name, or null.
QAccessibleInterface* control(QWidget* root, const QString& name);
// The names of the showing interactive objects, in tree order.
QStringList controlNames(QWidget* root);

QString describe(QAccessibleInterface* object);

} // namespace AccessibilityWalk
