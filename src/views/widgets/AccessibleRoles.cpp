#include "views/widgets/AccessibleRoles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QWidget>

namespace {
constexpr char pageTabProperty[] = "accessiblePageTab";
constexpr char pageTabListProperty[] = "accessiblePageTabList";

// A tab: its state says selected (the page shown), not checked, and its one
// action shows the page, as a click does.
class PageTabAccessible : public QAccessibleWidget
{
public:
    explicit PageTabAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = button()->text();
        }
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override
    {
        if (action == pressAction() && button()->isEnabled()) {
            button()->click();
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A plain widget: a frame (or a dialog) while it is a window of its own, the
// usual client area once it sits in another widget. Widgets made without a
// parent and put in a layout later are windows for a moment, so the role is
// read each time.
class PlainWidgetAccessible : public QAccessibleWidget
{
public:
    explicit PlainWidgetAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override
    {
        const QWidget* w = widget();
        if (!w->isWindow()) {
            return QAccessible::Client;
        }
        switch (w->windowType()) {
        case Qt::Dialog:
        case Qt::Sheet:
            return QAccessible::Dialog;
        case Qt::ToolTip:
            return QAccessible::ToolTip;
        default:
            return QAccessible::Window;
        }
    }
};

// A plain frame is a divider line or a box drawn around other controls;
// Qt would give an unnamed frame, read out as a window part of its own. A
// line is a separator, which a reader passes over; a box is the usual client
// area, as a plain widget is. Read each time, as the shape and size are set
// after the frame is made.
class FrameAccessible : public QAccessibleWidget
{
public:
    explicit FrameAccessible(QFrame* frame) : QAccessibleWidget(frame, QAccessible::Client) {}

    QAccessible::Role role() const override
    {
        const auto* frame = static_cast<const QFrame*>(widget());
        const bool line = frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine ||
                          frame->maximumHeight() <= 2 || frame->maximumWidth() <= 2;
        return line ? QAccessible::Separator : QAccessible::Client;
    }
};

// A combo box named by its label (its accessible name), its value the
// current choice: on Linux Qt gives the current choice as the name.
class LabelledComboAccessible : public QAccessibleWidget
{
public:
    explicit LabelledComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return combo()->currentText();
        }
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = combo()->currentText();
        }
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = combo()->isEditable();
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = combo()->view() && combo()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Asked once per class of the object, most derived first: a class with an
    // interface of its own (a dialog, a label, a button) never gets here as "QWidget".
    if (object && object->isWidgetType() && object->property(pageTabProperty).toBool()) {
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            return new PageTabAccessible(button);
        }
    }
    if (object && object->isWidgetType() && object->property(pageTabListProperty).toBool()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PageTabList);
    }
    if (className == QLatin1String("Divider") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
    }
    if (className == QLatin1String("QFrame")) {
        return new FrameAccessible(static_cast<QFrame*>(object));
    }
    if (className == QLatin1String("QComboBox")) {
        return new LabelledComboAccessible(static_cast<QComboBox*>(object));
    }
    if (className == QLatin1String("QWidget") && object && object->isWidgetType()) {
        return new PlainWidgetAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}
} // namespace

void AccessibleRoles::markPageTab(QAbstractButton* button)
{
    button->setProperty(pageTabProperty, true);
}

void AccessibleRoles::markPageTabList(QWidget* row)
{
    row->setProperty(pageTabListProperty, true);
}

void AccessibleRoles::install()
{
    static bool installed = false;
    if (installed || !qApp) {
        return;
    }
    installed = true;
    QAccessible::installFactory(factory);
}
