#include "views/widgets/AccessibleRoles.h"

#include "views/widgets/BareIconButton.h"
#include "views/widgets/ChoiceCard.h"
#include "views/widgets/GradientLabel.h"
#include "views/widgets/ReadableBlock.h"
#include "views/widgets/Symbols.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace {
constexpr char pageTabProperty[] = "accessiblePageTab";
constexpr char pageTabSelectedProperty[] = "accessiblePageTabSelected";
constexpr char labelledButtonProperty[] = "accessibleLabelledButton";
constexpr char keyBindingProperty[] = "accessibleKeyBinding";
constexpr char pageTabListProperty[] = "accessiblePageTabList";
constexpr char groupProperty[] = "accessibleGroup";
constexpr char headingProperty[] = "accessibleHeading";
constexpr char linkProperty[] = "accessibleLink";
constexpr char scrolledButtonProperty[] = "accessibleScrolledButton";
constexpr char toolTipSaysNameProperty[] = "accessibleToolTipSaysName";
constexpr char tabPartProperty[] = "accessibleTabPart";
// Whether a reader was last told the widget is in sight.
constexpr char toldInSightProperty[] = "accessibleToldInSight";

// Whether some part of the widget lies inside each of its parents up to the
// window. Qt takes a widget a scroll area has moved out of its view for one on
// screen; a reader would find it among what the window shows.
bool inSight(const QWidget* widget)
{
    QRect area = widget->rect();
    for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        area = area.translated(w->pos()) & w->parentWidget()->rect();
        if (area.isEmpty()) {
            return false;
        }
    }
    return true;
}

// Out of sight: off screen, which the bus hears as neither showing nor visible.
void markOutOfSight(QAccessible::State& state, const QWidget* widget)
{
    if (!inSight(widget)) {
        state.offscreen = true;
    }
}

// The page tabs a page tab list holds, as they stand in it, those hidden left
// out: a reader counts a tab's place among its list's children.
QList<QWidget*> shownPageTabs(const QWidget* list)
{
    QList<QWidget*> tabs;
    for (QAbstractButton* button : list->findChildren<QAbstractButton*>()) {
        if (button->property(pageTabProperty).toBool() && button->isVisibleTo(list)) {
            tabs << button;
        }
    }
    return tabs;
}

// The page tab list a page tab stands in; none outside one.
QWidget* pageTabListOf(const QWidget* tab)
{
    for (QWidget* up = tab->parentWidget(); up; up = up->parentWidget()) {
        if (up->property(pageTabListProperty).toBool()) {
            return up;
        }
    }
    return nullptr;
}

// The page tab beside a tab's part (the same parent holds both).
QAbstractButton* tabOfPart(const QWidget* part)
{
    if (!part->parentWidget()) {
        return nullptr;
    }
    for (QObject* sibling : part->parentWidget()->children()) {
        auto* tab = qobject_cast<QAbstractButton*>(sibling);
        if (tab && tab->property(pageTabProperty).toBool()) {
            return tab;
        }
    }
    return nullptr;
}

// A page tab's parts that show: the controls beside it that belong to it.
QList<QWidget*> partsOfTab(const QAbstractButton* tab)
{
    QList<QWidget*> parts;
    if (!tab->parentWidget()) {
        return parts;
    }
    for (QObject* sibling : tab->parentWidget()->children()) {
        auto* part = qobject_cast<QWidget*>(sibling);
        if (part && part->property(tabPartProperty).toBool() && part->isVisibleTo(tab->parentWidget())) {
            parts << part;
        }
    }
    return parts;
}

QAccessibleInterface* interfaceOf(QObject* object)
{
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

// Children an interface works out each time from a list of widgets: the one
// at an index, and where one stands (-1 for none of them).
QAccessibleInterface* childAmong(const QList<QWidget*>& widgets, int index)
{
    return index >= 0 && index < widgets.size() ? interfaceOf(widgets.at(index)) : nullptr;
}

int indexAmong(const QList<QWidget*>& widgets, const QAccessibleInterface* child)
{
    const QObject* object = child ? child->object() : nullptr;
    for (qsizetype i = 0; object && i < widgets.size(); ++i) {
        if (widgets.at(i) == object) {
            return int(i);
        }
    }
    return -1;
}

// A description a reader hears after the name, unless the name says it
// already: Qt describes a widget by its tooltip, which on an icon or a cut
// text only shows the name again, or the name's words with some left out
// ("Remove from recent" on "Remove ember from recent"). A description
// without a word (a dash) says nothing either.
QString beyondName(const QString& description, const QString& name)
{
    static const QRegularExpression word(QStringLiteral("\\w+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> named;
    for (auto it = word.globalMatch(name); it.hasNext();)
        named.insert(it.next().captured().toLower());
    for (auto it = word.globalMatch(description); it.hasNext();) {
        if (!named.contains(it.next().captured().toLower()))
            return description;
    }
    return QString();
}

// A button drawn by the app: named by its text when it has no name of its
// own; pressed, it clicks, as Qt's own button does.
class ClickingButtonAccessible : public QAccessibleWidget
{
public:
    ClickingButtonAccessible(QAbstractButton* button, QAccessible::Role role)
        : QAccessibleWidget(button, role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = button()->text();
        }
        return text;
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            if (button()->isEnabled()) {
                button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    // Its state, pressed while it is held down.
    QAccessible::State pressableState() const
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        return state;
    }
    // Pressed as a click does while it is enabled, and given the keyboard by
    // a reader's command, as Qt's own button is.
    QStringList pressAndOwnActions() const
    {
        return (button()->isEnabled() ? QStringList{pressAction()} : QStringList{}) + QAccessibleWidget::actionNames();
    }
};

// A button that shows only its icon: named by its tooltip when it has no
// name of its own, and its tooltip, or a description that only says its name
// again, is no description.
class IconButtonAccessible : public ClickingButtonAccessible
{
public:
    explicit IconButtonAccessible(QAbstractButton* button) : ClickingButtonAccessible(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        const QString text = ClickingButtonAccessible::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            return button()->toolTip();
        return t == QAccessible::Description ? beyondName(text, IconButtonAccessible::text(QAccessible::Name))
                                             : text;
    }

    QAccessible::State state() const override { return pressableState(); }
    QStringList actionNames() const override { return pressAndOwnActions(); }
};

// A tab: its state says selected (the page shown), never checked, and its
// one action shows the page, as a click does. Its parent is the page tab
// list it stands in, whatever widgets lie between, and the controls that
// belong to it (its close button) are its children.
class PageTabAccessible : public ClickingButtonAccessible
{
public:
    explicit PageTabAccessible(QAbstractButton* button)
        : ClickingButtonAccessible(button, QAccessible::PageTab)
    {
    }

    QAccessibleInterface* parent() const override
    {
        QWidget* list = pageTabListOf(button());
        return list ? interfaceOf(list) : ClickingButtonAccessible::parent();
    }

    int childCount() const override { return int(partsOfTab(button()).size()); }
    QAccessibleInterface* child(int index) const override { return childAmong(partsOfTab(button()), index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return indexAmong(partsOfTab(button()), child);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = AccessibleRoles::isPageTabSelected(button());
        markOutOfSight(state, button());
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
};

// A button in a row that scrolls: not showing while the row has scrolled it
// out of view. One that belongs to a page tab is that tab's child.
class ScrolledButtonAccessible : public ClickingButtonAccessible
{
public:
    explicit ScrolledButtonAccessible(QAbstractButton* button)
        : ClickingButtonAccessible(button, QAccessible::Button)
    {
    }

    QAccessibleInterface* parent() const override
    {
        QAbstractButton* tab = button()->property(tabPartProperty).toBool() ? tabOfPart(button()) : nullptr;
        return tab ? interfaceOf(tab) : ClickingButtonAccessible::parent();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = pressableState();
        markOutOfSight(state, button());
        return state;
    }

    QStringList actionNames() const override
    {
        return button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
};

// A button whose labels draw its word (and a symbol, the keys that press
// it): the labels are its name already, so they are not its children; a
// control inside it (a remove button) is. Its keys, when it has any, are the
// key binding of its press.
class LabelledButtonAccessible : public ClickingButtonAccessible
{
public:
    explicit LabelledButtonAccessible(QAbstractButton* button)
        : ClickingButtonAccessible(button, QAccessible::Button)
    {
    }

    QAccessible::State state() const override { return pressableState(); }
    QStringList actionNames() const override { return pressAndOwnActions(); }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        const QString keys = button()->property(keyBindingProperty).toString();
        return action == pressAction() && !keys.isEmpty() ? QStringList{keys} : QStringList{};
    }

    int childCount() const override { return int(parts().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> found = parts();
        return index >= 0 && index < found.size() ? QAccessible::queryAccessibleInterface(found.at(index))
                                                  : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType()) {
            return -1;
        }
        return int(parts().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> parts() const
    {
        QList<QWidget*> found;
        for (QObject* child : button()->children()) {
            if (!child->isWidgetType()) {
                continue;
            }
            auto* part = static_cast<QWidget*>(child);
            if (!part->isWindow() && !qobject_cast<QLabel*>(part)) {
                found << part;
            }
        }
        return found;
    }
};

// The row that holds a window's page tabs: its children are the page tabs
// shown, in the order they stand, and nothing else, so that a reader's
// "tab 3 of 4" counts tabs (the widgets that lay them out, a hidden group
// of them, are not its children).
class PageTabListAccessible : public QAccessibleWidget
{
public:
    explicit PageTabListAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::PageTabList) {}

    int childCount() const override { return int(shownPageTabs(widget()).size()); }
    QAccessibleInterface* child(int index) const override { return childAmong(shownPageTabs(widget()), index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return indexAmong(shownPageTabs(widget()), child);
    }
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

// One of a few choices: a radio button, checked while it is the chosen one.
// Its action is a click, as for a pointer, so the view hears of the choice
// and stores it; QAbstractButton's own toggle would only move the check.
class ChoiceAccessible : public QAccessibleWidget
{
public:
    explicit ChoiceAccessible(ChoiceCard* card) : QAccessibleWidget(card, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = card()->isSelected();
        return state;
    }

    QStringList actionNames() const override
    {
        if (!card()->isEnabled()) {
            return {};
        }
        return {pressAction(), toggleAction()};
    }

    void doAction(const QString& action) override
    {
        if ((action == pressAction() || action == toggleAction()) && card()->isEnabled()) {
            card()->click();
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Its labels draw its name and its description: told on their own, a
    // reader entering the group would read every choice's description before
    // the one it lands on.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    ChoiceCard* card() const { return static_cast<ChoiceCard*>(widget()); }
};

// Text drawn as outlines rather than by a label: named by its text, a
// heading where it heads a section.
class GradientLabelAccessible : public QAccessibleWidget
{
public:
    explicit GradientLabelAccessible(GradientLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QAccessible::Role role() const override
    {
        return label()->isHeading() ? QAccessible::Heading : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = label()->text();
        }
        return text;
    }

private:
    GradientLabel* label() const { return static_cast<GradientLabel*>(widget()); }
};

// A combo box named by its label (its accessible name), its value the
// current choice: on Linux Qt gives the current choice as the name. Its
// children are the list of choices (and the text field of an editable one),
// as Qt's own combo box gives them; the current choice is also its text, the
// one place a reader on the bus finds a value that is not a number.
class LabelledComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LabelledComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
        // Qt tells the bridge of a new choice as a change of value, which the
        // bus turns into a change of the name (the label here, unchanged) and
        // of the selection: a reader arrowing through a closed picker may say
        // nothing. The text a reader reads as the value changes with it.
        auto shown = std::make_shared<QString>(value());
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, [combo, shown] {
            const QString now = combo->isEditable() && combo->lineEdit() ? combo->lineEdit()->text()
                                                                          : combo->currentText();
            if (now == *shown) {
                return;
            }
            QAccessibleTextUpdateEvent event(combo, 0, *shown, now);
            *shown = now;
            QAccessible::updateAccessibility(&event);
        });
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0) {
            // The open list is named as the picker is, so a reader inside it
            // still knows which choice it is making.
            QAbstractItemView* list = combo()->view();
            if (list->accessibleName().isEmpty()) {
                list->setAccessibleName(QAccessibleWidget::text(QAccessible::Name));
            }
            return QAccessible::queryAccessibleInterface(list);
        }
        if (index == 1 && combo()->isEditable()) {
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        }
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) {
            return -1;
        }
        if (child->object() == combo()->view()) {
            return 0;
        }
        if (combo()->isEditable() && child->object() == combo()->lineEdit()) {
            return 1;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (combo()->isEditable() && combo()->lineEdit()) {
            const QRect field(combo()->lineEdit()->mapToGlobal(QPoint(0, 0)), combo()->lineEdit()->size());
            if (field.contains(x, y)) {
                return child(1);
            }
        }
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return value();
        }
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = value();
        }
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = combo()->isEditable();
        state.readOnly = !combo()->isEditable();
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

    // The current choice as read-only text.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString whole = value();
        const int start = std::clamp(startOffset, 0, int(whole.size()));
        const int end = endOffset < 0 ? int(whole.size()) : std::clamp(endOffset, start, int(whole.size()));
        return whole.mid(start, end - start);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int offset) const override
    {
        const QString whole = value();
        if (offset < 0 || offset >= whole.size()) {
            return {};
        }
        const QFontMetrics metrics(combo()->font());
        const QRect box = rect();
        const int x = metrics.horizontalAdvance(whole.left(offset));
        return QRect(box.left() + x, box.top(), metrics.horizontalAdvance(whole.at(offset)), box.height());
    }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
    QString value() const
    {
        return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
    }
};

// A label told as something other than text: named by its text unless
// named otherwise.
class LabelAccessible : public QAccessibleWidget
{
public:
    LabelAccessible(QLabel* label, QAccessible::Role role) : QAccessibleWidget(label, role) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = label()->text();
        }
        return text;
    }

protected:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

// A label whose tooltip shows its own text (whole, where it is cut): no
// description beside its name.
class ToolTipSaysNameLabelAccessible : public LabelAccessible
{
public:
    explicit ToolTipSaysNameLabelAccessible(QLabel* label) : LabelAccessible(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        const QString text = LabelAccessible::text(t);
        return t == QAccessible::Description ? beyondName(text, LabelAccessible::text(QAccessible::Name)) : text;
    }
};

// A line of a few widgets read as one label, named as a whole: its parts
// are not told on their own, or a reader would say their words twice.
class WholeLabelAccessible : public QAccessibleWidget
{
public:
    explicit WholeLabelAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// A label that shows only a picture beside words that say what it means (a
// symbol): a reader passes over it rather than finding an image without a
// name. Named, or given words, it is read as a label is.
class PictureLabelAccessible : public LabelAccessible
{
public:
    explicit PictureLabelAccessible(QLabel* label) : LabelAccessible(label, QAccessible::Graphic) {}

    QAccessible::Role role() const override
    {
        return shown() ? QAccessible::StaticText : QAccessible::Graphic;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = state.invisible || !shown();
        return state;
    }

private:
    bool shown() const { return !text(QAccessible::Name).isEmpty(); }
};

// A label holding a link: a link while its links can be followed, and its
// action follows the first, as a click on it does.
class LinkLabelAccessible : public LabelAccessible
{
public:
    explicit LinkLabelAccessible(QLabel* label) : LabelAccessible(label, QAccessible::Link) {}

    QAccessible::Role role() const override { return isLive() ? QAccessible::Link : QAccessible::StaticText; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = isLive();
        return state;
    }

    QStringList actionNames() const override
    {
        return isLive() ? QStringList{pressAction()} : QStringList{};
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction() && isLive()) {
            emit label()->linkActivated(href());
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool isLive() const
    {
        return label()->isEnabled() &&
               (label()->textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard)) &&
               !href().isEmpty();
    }
    QString href() const
    {
        static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*href\\s*=\\s*\"([^\"]*)\""),
                                               QRegularExpression::CaseInsensitiveOption);
        // The address as a click hands it over: the markup's escapes undone.
        return QTextDocumentFragment::fromHtml(anchor.match(label()->text()).captured(1)).toPlainText();
    }
};

// Whether the object is a widget, and when a mark is named, one marked so.
// The factory is asked about every object that takes focus, Qt WebEngine's
// own items too. Those are built without type information, which the
// sanitizers' check of an object's dynamic type needs, so that check would
// take each of them for a bad object: only QObject's own fields are read
// here, unchecked, and every cast comes after, on a widget known to be ours
// or of the kind its class name says.
__attribute__((no_sanitize("vptr"))) bool isWidget(const QObject* object, const char* mark = nullptr)
{
    return object && object->isWidgetType() && (!mark || object->property(mark).toBool());
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Asked once per class of the object, most derived first: a class with an
    // interface of its own (a dialog, a label, a button) never gets here as "QWidget".
    if (isWidget(object, pageTabProperty)) {
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            return new PageTabAccessible(button);
        }
    }
    if (isWidget(object, labelledButtonProperty)) {
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            return new LabelledButtonAccessible(button);
        }
    }
    if (isWidget(object, scrolledButtonProperty)) {
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            return new ScrolledButtonAccessible(button);
        }
    }
    if (isWidget(object, pageTabListProperty)) {
        return new PageTabListAccessible(static_cast<QWidget*>(object));
    }
    if (isWidget(object, groupProperty)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    }
    if (isWidget(object, headingProperty)) {
        if (auto* label = qobject_cast<QLabel*>(object)) {
            return new LabelAccessible(label, QAccessible::Heading);
        }
    }
    if (isWidget(object, linkProperty)) {
        if (auto* label = qobject_cast<QLabel*>(object)) {
            return new LinkLabelAccessible(label);
        }
    }
    if (isWidget(object, toolTipSaysNameProperty)) {
        if (auto* label = qobject_cast<QLabel*>(object)) {
            return new ToolTipSaysNameLabelAccessible(label);
        }
    }
    if (className == QLatin1String("BareIconButton") && isWidget(object)) {
        return new IconButtonAccessible(static_cast<BareIconButton*>(object));
    }
    if (className == QLatin1String("QToolButton") && isWidget(object)) {
        // One that only acts: a menu or a check of its own is Qt's to tell.
        auto* button = static_cast<QToolButton*>(object);
        if (!button->isCheckable() && !button->menu() && !button->defaultAction()) {
            return new IconButtonAccessible(button);
        }
    }
    if (className == QLatin1String("QStackedWidget") && isWidget(object)) {
        // Its pages are what a reader reads; the stack itself, a layered pane
        // without a name, would be told before each of them.
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Client);
    }
    if (className == QLatin1String("QLabel") && isWidget(object) &&
        object->property(Symbols::propertyName).isValid()) {
        return new PictureLabelAccessible(static_cast<QLabel*>(object));
    }
    if (className == QLatin1String("ReadableBlock") && isWidget(object)) {
        return new WholeLabelAccessible(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("ReaderNotice") && isWidget(object)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    }
    if (className == QLatin1String("CountLine") && isWidget(object)) {
        return new WholeLabelAccessible(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("ChoiceCard")) {
        return new ChoiceAccessible(static_cast<ChoiceCard*>(object));
    }
    if (className == QLatin1String("GradientLabel")) {
        return new GradientLabelAccessible(static_cast<GradientLabel*>(object));
    }
    if (className == QLatin1String("Divider") && isWidget(object)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
    }
    if (className == QLatin1String("QFrame")) {
        return new FrameAccessible(static_cast<QFrame*>(object));
    }
    if (className == QLatin1String("QComboBox")) {
        return new LabelledComboAccessible(static_cast<QComboBox*>(object));
    }
    if (className == QLatin1String("QWidget") && isWidget(object)) {
        return new PlainWidgetAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}
// Qt tells a reader of every widget as it is named, shown or hidden, and a
// listening reader answers each word with a round of questions to this
// process. Two kinds of widget are no reader's business: the insides of a
// widget read whole, which a reader never reaches (their words are the
// whole's name), and widgets being made while they are in no shown window,
// which are new to every reader and read as they are once they show.
int makingQuietly = 0;
// A widget shown with what is in it, told of as one: a reader reads its
// insides from there.
const QWidget* showingWhole = nullptr;
QAccessible::UpdateHandler passedOn = nullptr;

bool insideWholeLabel(const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        // Asked only of a block, so that no other parent is given its
        // interface here, while it may be half made.
        auto* block = qobject_cast<const ReadableBlock*>(up);
        if (block && dynamic_cast<WholeLabelAccessible*>(
                         QAccessible::queryAccessibleInterface(const_cast<ReadableBlock*>(block)))) {
            return true;
        }
    }
    return false;
}

bool noReadersBusiness(const QAccessibleEvent* event)
{
    QObject* object = event->object();
    if (!isWidget(object)) {
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(object);
    if (makingQuietly > 0 && !widget->window()->isVisible()) {
        return true;
    }
    if (showingWhole && event->type() == QAccessible::ObjectShow && widget != showingWhole &&
        showingWhole->isAncestorOf(widget)) {
        return true;
    }
    switch (event->type()) {
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide:
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
        return insideWholeLabel(widget);
    default:
        return false;
    }
}

void tellReaders(QAccessibleEvent* event)
{
    if (noReadersBusiness(event)) {
        return;
    }
    const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(passedOn);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(self);
}
} // namespace

void AccessibleRoles::markPageTab(QAbstractButton* button)
{
    button->setProperty(pageTabProperty, true);
}

void AccessibleRoles::setPageTabSelected(QAbstractButton* tab, bool selected)
{
    if (isPageTabSelected(tab) == selected) {
        return;
    }
    tab->setProperty(pageTabSelectedProperty, selected);
    if (!QAccessible::isActive()) {
        return;
    }
    // A change of state told as such reaches the bus only for a few states
    // (checked, focused, enabled); a selection event is told as the selected
    // state, from the tab's state as it now is.
    QAccessibleEvent event(tab, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    QAccessible::updateAccessibility(&event);
}

bool AccessibleRoles::isPageTabSelected(const QAbstractButton* tab)
{
    return tab->property(pageTabSelectedProperty).toBool();
}

void AccessibleRoles::markLabelledButton(QAbstractButton* button, const QString& keys)
{
    button->setProperty(labelledButtonProperty, true);
    button->setProperty(keyBindingProperty, keys);
}

void AccessibleRoles::markScrolledButton(QAbstractButton* button)
{
    button->setProperty(scrolledButtonProperty, true);
}

void AccessibleRoles::markTabPart(QAbstractButton* part)
{
    part->setProperty(tabPartProperty, true);
}

void AccessibleRoles::tellWhatIsInSight(QWidget* row)
{
    for (QAbstractButton* button : row->findChildren<QAbstractButton*>()) {
        if (!button->property(pageTabProperty).toBool() && !button->property(scrolledButtonProperty).toBool()) {
            continue;
        }
        // Qt itself tells a reader when a button is shown or hidden.
        if (!button->isVisible()) {
            continue;
        }
        const bool now = inSight(button);
        const QVariant told = button->property(toldInSightProperty);
        if (told.isValid() && told.toBool() == now) {
            continue;
        }
        button->setProperty(toldInSightProperty, now);
        if (!told.isValid() && now) {
            continue; // in sight since it was shown, as Qt told
        }
        QAccessibleEvent event(button, now ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleRoles::markPageTabList(QWidget* row)
{
    row->setProperty(pageTabListProperty, true);
}

void AccessibleRoles::markGroup(QWidget* box, const QString& name)
{
    box->setProperty(groupProperty, true);
    box->setAccessibleName(name);
}

void AccessibleRoles::markHeading(QLabel* label)
{
    label->setProperty(headingProperty, true);
}

void AccessibleRoles::markToolTipSaysName(QLabel* label)
{
    label->setProperty(toolTipSaysNameProperty, true);
}

void AccessibleRoles::markLink(QLabel* label)
{
    label->setProperty(linkProperty, true);
}

void AccessibleRoles::install()
{
    static bool installed = false;
    if (installed || !qApp) {
        return;
    }
    installed = true;
    QAccessible::installFactory(factory);
    passedOn = QAccessible::installUpdateHandler(tellReaders);
}

void AccessibleRoles::makeQuietly(const std::function<void()>& make)
{
    ++makingQuietly;
    make();
    --makingQuietly;
}

void AccessibleRoles::showAsOne(QWidget* widget)
{
    const QWidget* outer = std::exchange(showingWhole, widget);
    widget->show();
    showingWhole = outer;
}
