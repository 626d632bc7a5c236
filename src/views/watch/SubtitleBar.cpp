/*
 * Draws a caption line as a dark rounded bar of word buttons, glowing behind the words
 * CaptionWords judges worth learning, wrapped into at most maxRows centred rows with a trailing
 * "…" when they overflow. setLine rebuilds the buttons only when the text or the verdicts change;
 * both it and setMaximumBarWidth end in layoutWords, which measures the buttons, breaks them into
 * rows, places each one and stores the fitted size that sizeHint reports. overlayBottom is a
 * static helper that picks the bar's bottom edge over the video so the line clears the page's
 * player controls.
 */
#include "views/watch/SubtitleBar.h"

#include "utilities/AppColors.h"
#include "views/card/DefinitionStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// Padding around a word inside its button; it enters both the button's size hint and the row
// height.
constexpr int wordPadding = 2;
constexpr double wordRadius = 4;
constexpr int barPaddingX = 24;
constexpr int barPaddingY = 14;
constexpr int wordSpacing = 4;
constexpr int rowSpacing = 4;

QFont wordFont()
{
    return DefinitionStyle::font(22, QFont::Medium);
}

QString escapedMnemonic(QString text)
{
    // Each "&" is doubled so the button's text shows it literally instead of making the next
    // letter a mnemonic: "R&D" becomes "R&&D".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

SubtitleWordButton::SubtitleWordButton(const QString& word, bool highlighted, QWidget* parent)
    : QAbstractButton(parent), m_word(word), m_highlighted(highlighted)
{
    setObjectName(QStringLiteral("subtitleWord"));
    // The text is for accessibility; painting uses the word itself.
    setText(escapedMnemonic(word));
    setAccessibleName(word);
    setFont(wordFont());
    setCursor(Qt::PointingHandCursor);
    // Words never take keyboard focus, so clicking one leaves focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SubtitleWordButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Text advance plus padding on both sides plus two spare pixels: a word 50 px wide asks for 56
    // px, and the height is the font's plus 4.
    return QSize(metrics.horizontalAdvance(m_word) + 2 * wordPadding + 2, metrics.height() + 2 * wordPadding);
}

void SubtitleWordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased edge of the rounded box falls on pixel centres.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_highlighted) {
        // The glow: vibrant at 0.45, spread by a few widening rings.
        QColor glow = AppColors::vibrant().withOpacity(0.45).toQColor();
        for (int ring = 3; ring >= 1; --ring) {
            // Each ring is larger and fainter than the one inside it: ring 3 gets alpha 0.06, ring
            // 2 0.09, ring 1 0.18, under the 0.55 box itself.
            glow.setAlphaF(float(0.45 / (ring * 2.5)));
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawRoundedRect(box.adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5),
                                    wordRadius + ring, wordRadius + ring);
        }
        painter.setBrush(AppColors::vibrant().withOpacity(0.55).toQColor());
        painter.drawRoundedRect(box, wordRadius, wordRadius);
    }
    const QRectF textRect = QRectF(rect()).adjusted(wordPadding, wordPadding, -wordPadding, -wordPadding);
    // Layout may cap a button at the bar's available width; a word wider than that is cut with a
    // trailing ellipsis.
    const QString shown = fontMetrics().elidedText(m_word, Qt::ElideRight, int(textRect.width()) + 1);
    painter.setFont(font());
    // A translucent black copy one pixel lower sits under the white text so the word reads over
    // any video frame.
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.8f));
    painter.drawText(textRect.translated(0, 1), Qt::AlignCenter, shown);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignCenter, shown);
}

// Greedy wrapping: each word joins the current row if it fits with the spacing, or starts a new
// row; a word wider than the bar is counted at the bar's width and so takes a row alone. Widths
// [50, 60, 70] with 120 available and spacing 4 give rows [0, 0, 1], since 50 + 4 + 60 = 114 fits
// and 114 + 4 + 70 = 188 does not. A word that would need a row past maxRows stops the loop and
// sets ellipsis.
SubtitleBar::Rows SubtitleBar::breakIntoRows(const QList<int>& widths, int available, int spacing,
                                             int ellipsisWidth)
{
    Rows rows;
    QList<int> rowWidth;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const int width = std::min(widths.at(i), available);
        if (rowWidth.isEmpty() || rowWidth.last() + spacing + width > available) {
            if (rowWidth.size() == maxRows) {
                rows.ellipsis = true;
                break;
            }
            rowWidth.append(width);
        } else {
            rowWidth.last() += spacing + width;
        }
        rows.rowOf.append(int(rowWidth.size()) - 1);
    }
    if (rows.ellipsis) {
        // The last row gives up words from its end until the "…" fits after them.
        const int last = maxRows - 1;
        // With 120 available, spacing 4 and a 20 px "…", a last row 110 wide needs 134, so its
        // last word (say 40) goes: 110 - 40 - 4 = 66, and 66 + 4 + 20 = 90 fits.
        while (!rows.rowOf.isEmpty() && rows.rowOf.last() == last &&
               rowWidth.at(last) + spacing + ellipsisWidth > available) {
            const int width = std::min(widths.at(rows.rowOf.size() - 1), available);
            rows.rowOf.removeLast();
            rowWidth[last] -= width;
            if (!rows.rowOf.isEmpty() && rows.rowOf.last() == last)
                rowWidth[last] -= spacing;
        }
    }
    // Words from shown onward are not placed; layoutWords hides their buttons.
    rows.shown = rows.rowOf.size();
    rows.rowCount = int(rowWidth.size());
    return rows;
}

SubtitleBar::SubtitleBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("subtitleBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_ellipsis = new QLabel(QStringLiteral("…"), this);
    m_ellipsis->setObjectName(QStringLiteral("subtitleMore"));
    m_ellipsis->setFont(wordFont());
    m_ellipsis->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ellipsis->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_ellipsis->hide();
    layoutWords();
}

void SubtitleBar::setMaximumBarWidth(int width)
{
    width = std::max(width, 0);
    if (width == m_maxBarWidth)
        return;
    m_maxBarWidth = width;
    layoutWords();
}

QSize SubtitleBar::sizeHint() const
{
    return m_fitted;
}

void SubtitleBar::layoutWords()
{
    // At least 1, so a zero or tiny bar width still wraps, with every word clamped to a single
    // pixel.
    const int available = std::max(1, m_maxBarWidth - 2 * barPaddingX);
    const int rowHeight = QFontMetrics(wordFont()).height() + 2 * wordPadding;
    const int ellipsisWidth = m_ellipsis->sizeHint().width();
    QList<int> widths;
    widths.reserve(m_buttons.size());
    for (const SubtitleWordButton* button : m_buttons)
        widths.append(button->sizeHint().width());
    const Rows rows = breakIntoRows(widths, available, wordSpacing, ellipsisWidth);

    // Each row centred, as the site centres its own caption lines.
    QList<int> rowWidth(std::max(rows.rowCount, 1), 0);
    QList<int> rowItems(rowWidth.size(), 0);
    const auto add = [&](int row, int width) {
        // Spacing goes only before a row's second and later items, matching how breakIntoRows
        // measured them.
        rowWidth[row] += (rowItems[row]++ ? wordSpacing : 0) + width;
    };
    for (qsizetype i = 0; i < rows.shown; ++i)
        add(rows.rowOf.at(i), std::min(widths.at(i), available));
    // The "…" goes at the end of the last row, the one breakIntoRows trimmed to make room for it.
    if (rows.ellipsis)
        add(int(rowWidth.size()) - 1, ellipsisWidth);
    const int contentWidth = *std::max_element(rowWidth.cbegin(), rowWidth.cend());

    QList<int> x(rowWidth.size());
    for (qsizetype row = 0; row < rowWidth.size(); ++row)
        x[row] = barPaddingX + (contentWidth - rowWidth.at(row)) / 2;
    const auto yOf = [&](int row) { return barPaddingY + row * (rowHeight + rowSpacing); };
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        SubtitleWordButton* button = m_buttons.at(i);
        if (i >= rows.shown) {
            button->hide();
            continue;
        }
        const int row = rows.rowOf.at(i);
        const int width = std::min(widths.at(i), available);
        button->setGeometry(x[row], yOf(row), width, rowHeight);
        x[row] += width + wordSpacing;
        // Children added to a bar already on screen stay hidden unless shown.
        button->show();
    }
    if (rows.ellipsis) {
        const int row = int(rowWidth.size()) - 1;
        m_ellipsis->setGeometry(x[row], yOf(row), ellipsisWidth, rowHeight);
        m_ellipsis->show();
    } else {
        m_ellipsis->hide();
    }
    const int rowCount = int(rowWidth.size());
    // With 2 rows 30 px high the bar is 2 * 30 + 4 + 2 * 14 = 92 px tall.
    m_fitted = QSize(contentWidth + 2 * barPaddingX,
                     rowCount * rowHeight + (rowCount - 1) * rowSpacing + 2 * barPaddingY);
    // Lets the parent's layout know that sizeHint now reports the new fitted size.
    updateGeometry();
}

void SubtitleBar::setLine(const QString& text, const CaptionWords::Learner& learner)
{
    const QStringList words = CaptionWords::split(text);
    QList<bool> verdicts;
    verdicts.reserve(words.size());
    for (const QString& word : words)
        verdicts.append(CaptionWords::isWorthLearning(CaptionWords::token(word), learner));
    // The verdicts are part of the check, so the same text still rebuilds when the learner's level
    // or known words change what glows.
    if (text == m_text && verdicts == m_verdicts)
        return;
    m_text = text;
    m_verdicts = verdicts;
    // Old buttons are deleted at once, which also drops their click connections.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (qsizetype i = 0; i < words.size(); ++i) {
        auto* button = new SubtitleWordButton(words.at(i), verdicts.at(i), this);
        // The clicked word keeps its case but loses end punctuation; a piece that is only
        // punctuation, such as a dash, gives an empty word and its clicks are ignored.
        const QString cleaned = CaptionWords::cleaned(words.at(i));
        connect(button, &QAbstractButton::clicked, this, [this, cleaned] {
            if (!cleaned.isEmpty())
                emit wordClicked(cleaned);
        });
        m_buttons.append(button);
    }
    layoutWords();
}

void SubtitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The widget's translucent background lets the video show outside the rounded corners of this
    // fill.
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.75f));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

int SubtitleBar::overlayBottom(int areaHeight, int height, double controlsTop, double controlsBottom)
{
    // Without usable controls the bar's bottom sits 40 px above the bottom of the area.
    const int bottom = areaHeight - 40;
    // The controls' top and bottom are fractions of the area's height; an empty or inverted span
    // means there is nothing to avoid.
    if (controlsBottom <= controlsTop)
        return bottom;
    // Where the page lays its player out so that its controls come low in the
    // view (a narrow window, full screen), the line sits just above them.
    const int top = int(std::floor(controlsTop * areaHeight));
    const int end = int(std::ceil(controlsBottom * areaHeight));
    // The default stands when the bar ends above the controls' top or starts below their end. With
    // a 600 px area, controls at 0.85 to 0.95 and a 92 px bar: bottom 560, top 510, end 570, so
    // the bar overlaps and moves up to 502.
    if (bottom <= top || bottom - height >= end)
        return bottom;
    // Never less than the bar's height, so its top edge stays inside the area.
    return std::max(height, top - 8);
}
