#include "views/journal/JournalHeaderView.h"

#include "views/journal/JournalCellDelegate.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
QFont titleFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

constexpr int chevronWidth = 7;
constexpr int chevronGap = 5;
} // namespace

JournalHeaderView::JournalHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("journalHeader"));
    setFixedHeight(height);
    setFrameShape(QFrame::NoFrame);
}

QSize JournalHeaderView::sizeHint() const
{
    return {QHeaderView::sizeHint().width(), height};
}

void JournalHeaderView::paintEvent(QPaintEvent* event)
{
    // The whole strip, also to the right of the last column, in the rows' colour.
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.end();
    QHeaderView::paintEvent(event);
    QPainter line(viewport());
    line.fillRect(QRect(0, viewport()->height() - 1, viewport()->width(), 1),
                  JournalCellDelegate::secondaryColor(palette(), 0.3));
}

void JournalHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Base));
    const QString title =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    if (!title.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing);
        const QFont font = titleFont(this->font());
        const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
        const QColor colour = JournalCellDelegate::secondaryText(palette(), sorted ? 1.6 : 1.0);
        QRect textRect = rect.adjusted(JournalCellDelegate::horizontalPadding, 0,
                                       -JournalCellDelegate::horizontalPadding, -1);
        const QFontMetrics metrics(font);
        const int room = textRect.width() - (sorted ? chevronGap + chevronWidth : 0);
        const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max(0, room));
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (sorted) {
            const qreal x = textRect.left() + metrics.horizontalAdvance(shown) + chevronGap;
            const qreal y = textRect.center().y() + 0.5;
            const qreal half = chevronWidth / 2.0;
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
    painter->restore();
}
