#include "views/card/WrappedTextLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QtMath>

#include <algorithm>

WrappedTextLabel::WrappedTextLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
}

int WrappedTextLabel::heightForWidth(int width) const
{
    // The text is set before the label is laid out and never changes in the
    // views that use it; a change drops the remembered heights all the same.
    if (text() != m_measuredText) {
        m_heights.fill({});
        m_measuredText = text();
    }
    for (const Entry& entry : m_heights) {
        if (entry.width == width)
            return entry.height;
    }
    const int height = QLabel::heightForWidth(width);
    m_heights[m_nextEntry] = {width, height};
    m_nextEntry = (m_nextEntry + 1) % m_heights.size();
    return height;
}

void WrappedTextLabel::setWidthFromLayout(bool fromLayout)
{
    if (fromLayout == m_widthFromLayout)
        return;
    m_widthFromLayout = fromLayout;
    updateGeometry();
}

void WrappedTextLabel::setExpectedWidth(int width)
{
    if (width == m_expectedWidth)
        return;
    m_expectedWidth = width;
    if (m_widthFromLayout)
        updateGeometry();
}

QSize WrappedTextLabel::minimumSizeHint() const
{
    if (!m_widthFromLayout)
        return QLabel::minimumSizeHint();
    if (m_narrowest.isValid() && text() == m_narrowestText)
        return m_narrowest;
    ensurePolished();
    const QFontMetricsF metrics(font());
    // A selectable label lays its text out as a document, which breaks a
    // word too long for the line anywhere: its narrowest is one character.
    // A plain one breaks only at a blank (never at a no-break space).
    const QString shown = text();
    const bool breaksAnywhere = textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                                          Qt::TextEditable | Qt::LinksAccessibleByMouse |
                                                          Qt::LinksAccessibleByKeyboard);
    QTextBoundaryFinder pieces(breaksAnywhere ? QTextBoundaryFinder::Grapheme : QTextBoundaryFinder::Line, shown);
    qreal widest = 0;
    for (qsizetype start = 0, end = pieces.toNextBoundary(); end > 0; start = end, end = pieces.toNextBoundary())
        widest = std::max(widest, metrics.horizontalAdvance(shown.mid(start, end - start).trimmed()));
    const QMargins margins = contentsMargins();
    m_narrowest = QSize(qCeil(widest) + margins.left() + margins.right(),
                        qCeil(metrics.height()) + margins.top() + margins.bottom());
    m_narrowestText = text();
    return m_narrowest;
}

QSize WrappedTextLabel::sizeHint() const
{
    if (!m_widthFromLayout)
        return QLabel::sizeHint();
    const QSize narrowest = minimumSizeHint();
    return QSize(std::max(narrowest.width(), m_expectedWidth), narrowest.height());
}

void WrappedTextLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        m_heights.fill({});
        m_narrowest = QSize();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}
