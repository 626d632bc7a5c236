/*
 * Paints a tab-bar pill by hand: a gradient background while selected, a focus ring while focused,
 * a symbol pixmap and a one-line title. sizeHint and paintEvent use the same insets, the same
 * title font and the same elided title, so the size a layout reserves matches what is drawn. The
 * selected state is a plain flag that is reported to accessibility through AccessibleRoles, not
 * the button's checked state.
 */
#include "views/mainwindow/TabBarButton.h"

#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/FocusRing.h"

#include "views/widgets/GradientPainter.h"
#include "views/widgets/Symbols.h"
#include "utilities/AppGradients.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// Shared by sizeHint and paintEvent; changing one of them changes both the measured size and the
// drawing.
constexpr int symbolSize = 12;
constexpr int titlePixelSize = 13;
constexpr int gap = 6;
constexpr int horizontalInset = 12;
constexpr int verticalInset = 6;
constexpr qreal cornerRadius = 6;

// Forces the pixel size and weight, so an inherited bold or differently sized font does not change
// the measured width.
QFont titleFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(titlePixelSize);
    font.setWeight(QFont::Normal);
    return font;
}
} // namespace

TabBarButton::TabBarButton(SymbolName symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    AccessibleRoles::markPageTab(this);
    setText(title);
    setProperty(Symbols::propertyName, symbol.toString());
    // Tab reaches the pill, but a mouse click does not move the focus onto it.
    setFocusPolicy(Qt::TabFocus);
    // Fixed policy keeps the pill at exactly its sizeHint inside the bar's layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void TabBarButton::setSelected(bool selected)
{
    // An unchanged state skips both the accessibility update and the repaint.
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    // Not a checked button: a reader would hear a check box's state on a tab.
    AccessibleRoles::setPageTabSelected(this, selected);
    update();
}

void TabBarButton::setMaximumTitleWidth(int width)
{
    m_maximumTitleWidth = width;
    // The elided title changes the width, so the layout must ask for a new sizeHint.
    updateGeometry();
}

QString TabBarButton::displayedTitle() const
{
    // Zero, the default, or a negative width means no limit: the full title is shown.
    if (m_maximumTitleWidth <= 0) {
        return text();
    }
    // A title wider than the limit, say 80 px, has its end replaced by an ellipsis so the result
    // fits within 80 px.
    return QFontMetrics(titleFont(font())).elidedText(text(), Qt::ElideRight, m_maximumTitleWidth);
}

int TabBarButton::titleWidth() const
{
    return QFontMetrics(titleFont(font())).horizontalAdvance(displayedTitle());
}

QSize TabBarButton::sizeHint() const
{
    const QFontMetrics metrics(titleFont(font()));
    const int textWidth = metrics.horizontalAdvance(displayedTitle());
    const int contentHeight = std::max(symbolSize, metrics.height());
    // With a 50 px title the width is 12 + 12 + 6 + 50 + 12 = 92; the height is 6 + the larger of
    // 12 and the font height + 6.
    return {horizontalInset + symbolSize + gap + textWidth + horizontalInset, verticalInset + contentHeight +
                                                                                  verticalInset};
}

void TabBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // An unselected pill has no background at all.
    if (m_selected) {
        GradientPainter::fillRoundedRect(painter, bounds, cornerRadius, AppGradients::brandSoft());
    }
    // Drawn after the background and before the symbol and text, so the ring never covers the
    // content.
    if (hasFocus()) {
        FocusRing::paint(painter, bounds, cornerRadius, palette());
    }
    const QColor foreground = palette().color(QPalette::WindowText);
    // Rendered at the device pixel ratio so the symbol stays sharp on high-density screens; it is
    // placed in logical pixels.
    const QPixmap symbol = Symbols::pixmap(m_symbol, symbolSize, foreground, devicePixelRatioF());
    const int symbolTop = (height() - symbolSize) / 2;
    painter.drawPixmap(horizontalInset, symbolTop, symbol);

    painter.setFont(titleFont(font()));
    painter.setPen(foreground);
    // Starts after the symbol and the gap and stops one inset short of the right edge; at the
    // sizeHint width it is exactly as wide as the title.
    const QRect textRect(horizontalInset + symbolSize + gap, 0, width() - 2 * horizontalInset - symbolSize - gap,
                         height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedTitle());
}
