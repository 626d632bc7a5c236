#include "views/widgets/HintedLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {
// Qt's own room around a line edit's text, inside its contents.
constexpr int horizontalMargin = 2;
constexpr int verticalMargin = 1;
} // namespace

HintedLineEdit::HintedLineEdit(QWidget* parent) : QLineEdit(parent) {}

void HintedLineEdit::setHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    update();
}

void HintedLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // A centred field hides its placeholder while it has the keyboard, as Qt's does.
    if (m_hint.isEmpty() || !text().isEmpty() || ((alignment() & Qt::AlignHCenter) && hasFocus()))
        return;
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    painter.setClipRect(contents);
    const QFontMetrics metrics = fontMetrics();
    const int height = std::max(metrics.boundingRect(m_hint).height(), metrics.height());
    const Qt::Alignment aligned = QStyle::visualAlignment(layoutDirection(), alignment());
    int top = contents.y() + (contents.height() - height + 1) / 2;
    if (aligned & Qt::AlignBottom)
        top = contents.y() + contents.height() - height - verticalMargin;
    else if (aligned & Qt::AlignTop)
        top = contents.y() + verticalMargin;
    const QRect line(contents.x() + horizontalMargin, top, contents.width() - 2 * horizontalMargin, height);
    const Qt::LayoutDirection direction = m_hint.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    painter.setPen(palette().placeholderText().color());
    painter.setLayoutDirection(direction);
    painter.drawText(line, QStyle::visualAlignment(direction, alignment()),
                     metrics.elidedText(m_hint, Qt::ElideRight, line.width()));
}
