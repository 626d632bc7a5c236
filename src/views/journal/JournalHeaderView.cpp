/*
 * Draws the journal table's horizontal header and lets the keyboard and screen readers use it.
 * Left, Right, Home and End move m_current through visible sections in screen order;
 * setCurrentSection repaints the header and reports the new focus. Return, Enter and Space go to
 * activateSection, which turns the sort indicator and marks the request in m_sortAsked. The queued
 * announceSort then reports description changes for the columns whose sort state changed, and
 * speaks the new sort only when the keyboard asked for it. HeaderAccessible, installed once
 * through a factory, gives the table tree's own column-header objects as its children.
 */
#include "views/journal/JournalHeaderView.h"

#include "views/journal/JournalCellDelegate.h"
#include "views/journal/JournalTableAccessible.h"
#include "views/widgets/FocusRing.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {
// One 11-pixel semibold font, used both to draw and to measure each title, so the elided text fits
// the width it was measured for.
QFont titleFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The sorted column loses 7 + 5 = 12 pixels of title room to make space for the chevron.
constexpr int chevronWidth = 7;
constexpr int chevronGap = 5;

// The row of headers: its children are the column headers of the table's
// own tree (the same objects, so a reader that met one by its focus finds it
// in the table too), the focused one the keyboard's.
class HeaderAccessible : public QAccessibleWidget
{
public:
    explicit HeaderAccessible(JournalHeaderView* header) : QAccessibleWidget(header, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = QObject::tr("Column headers");
        }
        return text;
    }

    // With no item view as parent there is no table tree to take headers from, so the row reports
    // no children.
    int childCount() const override { return table() ? header()->count() : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= header()->count()) {
            return nullptr;
        }
        // The object comes from the table's tree, so a reader meets the same object here and among
        // the table's children.
        return JournalTableAccessible::columnHeader(table(), index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int section = JournalTableAccessible::sectionOf(child);
        // The section number alone is not enough: the child must be the object this table's tree
        // holds, so a header from another table gives -1.
        return section >= 0 && JournalTableAccessible::columnHeader(table(), section) == child ? section : -1;
    }

    QAccessibleInterface* focusChild() const override
    {
        return header()->hasFocus() && header()->currentSection() >= 0 ? child(header()->currentSection()) : nullptr;
    }

private:
    JournalHeaderView* header() const { return static_cast<JournalHeaderView*>(widget()); }
    QAbstractItemView* table() const { return qobject_cast<QAbstractItemView*>(header()->parentWidget()); }
};

// Classes other than this one get null, so Qt's other factories still handle them.
QAccessibleInterface* headerFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("JournalHeaderView") && object && object->isWidgetType()) {
        return new HeaderAccessible(static_cast<JournalHeaderView*>(object));
    }
    return nullptr;
}
} // namespace

JournalHeaderView::JournalHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("journalHeader"));
    setFixedHeight(height);
    setFrameShape(QFrame::NoFrame);
    // Out of the window's Tab chain: the table hands the focus over, so the
    // headers come just before the cells whatever order the widgets were made in.
    setFocusPolicy(Qt::NoFocus);
    // The static initialiser runs once per process, so making more headers does not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(headerFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Told once the sort has settled: a column that does not sort puts the
    // indicator back at once, and a reader hears nothing of the round trip.
    connect(this, &QHeaderView::sortIndicatorChanged, this, &JournalHeaderView::announceSort, Qt::QueuedConnection);
}

void JournalHeaderView::announceSort()
{
    // Reading and clearing the flag together means a keyboard request is spoken at most once, even
    // when this returns early below.
    const bool asked = std::exchange(m_sortAsked, false);
    const int section = isSortIndicatorShown() ? sortIndicatorSection() : -1;
    const Qt::SortOrder order = sortIndicatorOrder();
    // Nothing is told when nothing changed, for example when a column that does not sort has put
    // the indicator back before this queued slot runs.
    if (section == m_announcedSort && order == m_announcedOrder) {
        return;
    }
    const int before = m_announcedSort;
    m_announcedSort = section;
    m_announcedOrder = order;
    // The old column's description loses its sort, the new one's gains it.
    const QList<int> changed = before == section ? QList<int>{section} : QList<int>{before, section};
    for (int one : changed) {
        if (one >= 0 && one < count()) {
            QAccessibleEvent event(this, QAccessible::DescriptionChanged);
            event.setChild(one);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (asked && section >= 0 && section < count()) {
        emit sortChosen(
            tr("Sorted by %1, %2")
                .arg(sectionName(section), order == Qt::AscendingOrder ? tr("ascending") : tr("descending")));
    }
}

void JournalHeaderView::setCurrentSection(int section)
{
    // Ignoring an invalid index or the same section avoids a repaint and a repeated focus event.
    if (section < 0 || section >= count() || section == m_current) {
        return;
    }
    m_current = section;
    viewport()->update();
    announceCurrent();
}

void JournalHeaderView::announceCurrent()
{
    if (!hasFocus() || m_current < 0) {
        return;
    }
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(m_current);
    QAccessible::updateAccessibility(&focus);
}

void JournalHeaderView::activateSection(int section)
{
    if (section < 0 || section >= count()) {
        return;
    }
    // This is emitted first, as a mouse click would be, so anyone listening for clicks also hears
    // keyboard activations.
    emit sectionClicked(section);
    if (!isSortIndicatorShown() || !sectionsClickable()) {
        return;
    }
    // As a click turns the sort: the other way round on the sorted column,
    // ascending on another one.
    const bool sorted = sortIndicatorSection() == section;
    // The flag is set before setSortIndicator, whose signal reaches announceSort only through the
    // queue, so the slot finds it set. For example, column 2 ascending turns descending, and
    // column 4 becomes ascending.
    m_sortAsked = true;
    setSortIndicator(section, sorted && sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                    : Qt::AscendingOrder);
}

QString JournalHeaderView::sectionName(int section) const
{
    if (!model()) {
        return {};
    }
    const QString title = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
    // Untitled button columns fall back to their AccessibleTextRole text.
    return title.isEmpty() ? model()->headerData(section, orientation(), Qt::AccessibleTextRole).toString() : title;
}

QRect JournalHeaderView::sectionRect(int section) const
{
    // The rectangle is in viewport coordinates and spans the full height, so it can lie outside
    // the visible strip.
    return QRect(sectionViewportPosition(section), 0, sectionSize(section), viewport()->height());
}

int JournalHeaderView::neighbour(int step) const
{
    // Moving by visual index follows the order on screen even after sections have been moved.
    return nextVisible(visualIndex(m_current), step);
}

int JournalHeaderView::nextVisible(int visual, int step) const
{
    for (;;) {
        visual += step;
        if (visual < 0 || visual >= count()) {
            // At either end the current section is kept, so Left on the first visible header stays
            // put; hidden and zero-width sections are skipped.
            return m_current;
        }
        const int section = logicalIndex(visual);
        if (!isSectionHidden(section) && sectionSize(section) > 0) {
            return section;
        }
    }
}

void JournalHeaderView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        setCurrentSection(neighbour(-1));
        break;
    case Qt::Key_Right:
        setCurrentSection(neighbour(1));
        break;
    case Qt::Key_Home:
        // Starting one before visual 0 lands on the first visible section; End starts one past the
        // last.
        setCurrentSection(nextVisible(-1, 1));
        break;
    case Qt::Key_End:
        setCurrentSection(nextVisible(count(), -1));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activateSection(m_current);
        break;
    default:
        // Other keys go to the base class and are not accepted here.
        QHeaderView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void JournalHeaderView::focusInEvent(QFocusEvent* event)
{
    // This is called before the base handler, so focus events raised while the focus moves are
    // held back and only the settled part is told.
    JournalTableAccessible::tellFocusOnceSettled(qobject_cast<QAbstractItemView*>(parentWidget()));
    QHeaderView::focusInEvent(event);
    // On the first focus, or after the columns shrank, the header starts on the sorted column, or
    // else on the first in visual order.
    if (m_current < 0 || m_current >= count()) {
        // The sorted column first: the one a keyboard user most likely turns.
        m_current = isSortIndicatorShown() && sortIndicatorSection() < count() ? sortIndicatorSection()
                                                                                 : logicalIndex(0);
    }
    // The repaint draws the focus ring, and the one in focusOutEvent removes it.
    viewport()->update();
    announceCurrent();
}

void JournalHeaderView::focusOutEvent(QFocusEvent* event)
{
    QHeaderView::focusOutEvent(event);
    viewport()->update();
}

QSize JournalHeaderView::sizeHint() const
{
    // Only the height is fixed; the width still comes from the base class.
    return {QHeaderView::sizeHint().width(), height};
}

void JournalHeaderView::paintEvent(QPaintEvent* event)
{
    // The whole strip, also to the right of the last column, in the rows' colour.
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    // The painter ends before the base paintEvent, which opens its own painter on the same
    // viewport.
    painter.end();
    QHeaderView::paintEvent(event);
    QPainter line(viewport());
    // The hairline is drawn last so that it lies over every section.
    line.fillRect(QRect(0, viewport()->height() - 1, viewport()->width(), 1),
                  JournalCellDelegate::secondaryColor(palette(), 0.3));
}

void JournalHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    // Saving and restoring the painter keeps the font, pen and brush changes from reaching the
    // next section.
    painter->fillRect(rect, palette().color(QPalette::Base));
    const QString title =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    // Untitled columns get only the background, plus the focus ring when they are current.
    if (!title.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing);
        const QFont font = titleFont(this->font());
        const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
        const QColor colour = JournalCellDelegate::secondaryText(palette(), sorted ? 1.6 : 1.0);
        // The right inset matches the cells' text; the -1 at the bottom keeps the text off the
        // hairline.
        QRect textRect = rect.adjusted(JournalCellDelegate::horizontalPadding, 0,
                                       -JournalCellDelegate::horizontalPadding, -1);
        const QFontMetrics metrics(font);
        // A 100-pixel text area on the sorted column leaves 88 pixels for the title; std::max
        // stops a very narrow column from passing a negative width.
        const int room = textRect.width() - (sorted ? chevronGap + chevronWidth : 0);
        const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max(0, room));
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (sorted) {
            // The chevron follows the elided text rather than the column's edge.
            const qreal x = textRect.left() + metrics.horizontalAdvance(shown) + chevronGap;
            const qreal y = textRect.center().y() + 0.5;
            const qreal half = chevronWidth / 2.0;
            // Ascending sets the ends at y+2 and the middle at y-2, a caret pointing up;
            // descending flips it.
            const qreal rise = sortIndicatorOrder() == Qt::AscendingOrder ? -2.0 : 2.0;
            QPainterPath chevron;
            chevron.moveTo(x, y - rise);
            chevron.lineTo(x + half, y + rise);
            chevron.lineTo(x + chevronWidth, y - rise);
            painter->setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(chevron);
        }
    }
    if (hasFocus() && logicalIndex == m_current) {
        // The ring is inset 1 pixel at the sides and 2 at the top and bottom, with a 4-pixel
        // radius.
        FocusRing::paint(*painter, QRectF(rect).adjusted(1, 2, -1, -2), 4, palette());
    }
    painter->restore();
}
