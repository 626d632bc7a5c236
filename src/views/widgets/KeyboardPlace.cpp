#include "views/widgets/KeyboardPlace.h"

#include <QWidget>

namespace {
// A control Tab stops on now.
bool takesTab(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() &&
           widget->isVisibleTo(widget->window());
}

// The widget and everything inside it, each before what it holds, in the
// order they were made: the order a freshly built part is read in.
void inReadingOrder(QWidget* root, QList<QWidget*>& found)
{
    found.append(root);
    for (QObject* child : root->children()) {
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow()) {
            inReadingOrder(static_cast<QWidget*>(child), found);
        }
    }
}

// The stop in the replacement closest to node: inside it, else the first
// after it, else the last before it.
QWidget* nearestStop(QWidget* replacement, QWidget* node)
{
    QList<QWidget*> order;
    inReadingOrder(replacement, order);
    // What is inside it comes right after it in this order.
    const qsizetype start = order.indexOf(node);
    for (qsizetype i = start; i < order.size(); ++i) {
        if (takesTab(order.at(i))) {
            return order.at(i);
        }
    }
    for (qsizetype i = start - 1; i >= 0; --i) {
        if (takesTab(order.at(i))) {
            return order.at(i);
        }
    }
    return nullptr;
}
} // namespace

KeyboardPlace KeyboardPlace::in(const QWidget* part)
{
    KeyboardPlace place;
    QWidget* focus = part ? part->window()->focusWidget() : nullptr;
    if (!focus || (focus != part && !part->isAncestorOf(focus))) {
        return place;
    }
    place.m_part = part;
    place.m_focus = focus;
    QList<const QWidget*> named;
    for (const QWidget* w = focus; w != part; w = w->parentWidget()) {
        if (!w->objectName().isEmpty()) {
            named.prepend(w);
        }
    }
    const QWidget* under = part;
    for (const QWidget* w : named) {
        const QList<QWidget*> alike = under->findChildren<QWidget*>(w->objectName());
        place.m_path.append({w->objectName(), int(alike.indexOf(const_cast<QWidget*>(w)))});
        under = w;
    }
    return place;
}

void KeyboardPlace::moveTo(QWidget* replacement) const
{
    if (!m_focus || !m_part) {
        return;
    }
    QWidget* target = nullptr;
    if (replacement) {
        QWidget* node = replacement;
        for (const Step& step : m_path) {
            const QList<QWidget*> alike = node->findChildren<QWidget*>(step.name);
            if (step.rank < 0 || step.rank >= alike.size()) {
                break;
            }
            node = alike.at(step.rank);
        }
        target = nearestStop(replacement, node);
    }
    // Nothing in its place takes the keyboard: on to what follows the old
    // part, as a Tab from it would go.
    for (QWidget* w = m_focus->nextInFocusChain(); !target && w && w != m_focus; w = w->nextInFocusChain()) {
        if (w != m_part && !m_part->isAncestorOf(w) && takesTab(w)) {
            target = w;
        }
    }
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
    }
}
