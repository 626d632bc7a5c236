#include "views/card/WrappedTextLabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QSet>
#include <QTextDocument>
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
    const int height = measuredHeight(width);
    m_heights[m_nextEntry] = {width, height};
    m_nextEntry = (m_nextEntry + 1) % m_heights.size();
    return height;
}

int WrappedTextLabel::measuredHeight(int width) const
{
    auto* document = findChild<QTextDocument*>();
    if (!document || !textAcrossWholeLabel() || minimumWidth() > 0 || minimumHeight() > 0)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    if (document->isEmpty() && !text().isEmpty()) {
        // QLabel has not laid its text out yet: it will put the text in, set
        // the wrap mode, the frame and the width, each a layout of the whole
        // text. A document of no size is not laid out, so only the width it
        // sets last lays the text out.
        document->setPageSize(QSizeF(0, 0));
        m_documentText = text();
        if (layOutOnceAt(width, *document))
            return qCeil(document->size().height()) + margins.top() + margins.bottom();
        return QLabel::heightForWidth(width);
    }
    // Its text laid out at that width already: its height is known.
    if (m_documentText == text() &&
        document->textWidth() == qreal(std::max(width - margins.left() - margins.right(), 0)))
        return qCeil(document->size().height()) + margins.top() + margins.bottom();
    return QLabel::heightForWidth(width);
}

bool WrappedTextLabel::layOutOnceAt(int width, const QTextDocument& document) const
{
    // QLabel's own measure lays the text out three times: once at the
    // label's present width, once at the width asked for, and once more at
    // the first width, which it restores; the resize that follows is a
    // fourth. A label whose width comes from its layout and that has never
    // been drawn can take the asked width at once (its layout gives it that
    // width next, and a hidden widget's resize reaches no one before it is
    // shown); QLabel then lays its text out once, at that width, when it
    // first hands the document an event. A pointer moving with no button
    // down changes nothing in a label without links.
    if (!m_widthFromLayout || isVisible() || !(textInteractionFlags() & Qt::TextSelectableByMouse) ||
        textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard))
        return false;
    auto* self = const_cast<WrappedTextLabel*>(this);
    if (self->width() != width)
        self->resize(width, height());
    QMouseEvent move(QEvent::MouseMove, QPointF(-1, -1), QPointF(-1, -1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    self->QLabel::mouseMoveEvent(&move);
    const QMargins margins = contentsMargins();
    return document.textWidth() == qreal(std::max(width - margins.left() - margins.right(), 0));
}

bool WrappedTextLabel::textAcrossWholeLabel() const
{
    return margin() == 0 && (indent() == 0 || (indent() < 0 && frameWidth() == 0));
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
    // Shaping a piece costs far more than reading one glyph's advance, and a
    // text holds a few dozen letters many times over: a lone character is
    // measured once, as a glyph.
    QSet<QChar> measuredLetters;
    for (qsizetype start = 0, end = pieces.toNextBoundary(); end > 0; start = end, end = pieces.toNextBoundary()) {
        const QString piece = shown.mid(start, end - start).trimmed();
        if (piece.size() == 1 && !piece.front().isMark()) {
            if (!measuredLetters.contains(piece.front())) {
                measuredLetters.insert(piece.front());
                widest = std::max(widest, metrics.horizontalAdvance(piece.front()));
            }
            continue;
        }
        widest = std::max(widest, metrics.horizontalAdvance(piece));
    }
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

bool WrappedTextLabel::event(QEvent* event)
{
    // A selectable label keeps its text in a document, and on every resize
    // QLabel marks that document for a fresh layout: at the next paint it
    // sets the wrap mode, the frame and the width again, each a layout of
    // the whole text, though only the width can have changed. The first
    // frame of a card paid that for every text it shows. Here only the new
    // width is given, and only when it differs: the document then has the
    // lines it is drawn with, and nothing is laid out while painting. The
    // document is left to QLabel until it has laid the text out once (an
    // empty one), and wherever the text is not drawn across the whole
    // label (a margin or an indent).
    if (event->type() == QEvent::Resize && textAcrossWholeLabel()) {
        if (auto* document = findChild<QTextDocument*>(); document && !document->isEmpty()) {
            const qreal width = contentsRect().width();
            if (document->textWidth() != width)
                document->setTextWidth(width);
            return QFrame::event(event);
        }
    }
    return QLabel::event(event);
}

void WrappedTextLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        m_heights.fill({});
        m_narrowest = QSize();
        m_documentText.clear();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}
