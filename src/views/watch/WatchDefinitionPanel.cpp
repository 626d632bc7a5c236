/*
 * Builds and paints the definition panel that floats over the video: a transparent
 * InlineDefinitionView inside a rounded frame the panel draws itself, with a close button kept at
 * the top right. The view's height signal sets the panel's fixed height, re-places the button and
 * is passed on. Changes in the scroll bar's range also re-place the button, since a visible bar
 * pushes it left. Over full-screen video the panel installs a dark palette before building the
 * view, and uses a darker fill, a gradient border and a heavier shadow. Left-button presses on the
 * panel feed a WatchPopupDrag, whose travel and end are re-emitted as dragMoved and dragFinished.
 */
#include "views/watch/WatchDefinitionPanel.h"

#include "utilities/AppColors.h"
#include "views/card/DefinitionStyle.h"
#include "views/watch/WatchPopupShadow.h"
#include "views/widgets/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>


namespace {
// Shared by the painted frame, the scroll bar's top and bottom margins and the shadow, so all
// three use the same curve.
constexpr double cornerRadius = 16;
// Gap between the scroll bar and the right border, also added when the close button steps aside
// from the bar.
constexpr int scrollBarInset = 3;

// White at the given alpha, from 0 to 1.
QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// The popup fill at the given alpha; at 1.0 it is the base colour of the full-screen palette.
QColor bgDark(double opacity)
{
    return WatchPopupColors::darkFill(opacity);
}

// Windowed: the round "xmark" in the secondary colour. Over full-screen video:
// a faint white circle with a small "xmark", as on the automatic card.
class PanelCloseButton : public QPushButton
{
public:
    // 24 points square over full-screen video and 28 windowed; placeCloseButton reads this width,
    // so it is fixed here before the first placement.
    PanelCloseButton(bool fullScreen, QWidget* parent) : QPushButton(parent), m_fullScreen(fullScreen)
    {
        setObjectName(QStringLiteral("panelClose"));
        setFixedSize(fullScreen ? QSize(24, 24) : QSize(28, 28));
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
        // Clicking it leaves keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setProperty(Symbols::propertyName,
                    fullScreen ? QStringLiteral("xmark") : QStringLiteral("xmark.circle.fill"));
    }

protected:
    // Replaces QPushButton's painting entirely, so no button frame or pressed look is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_fullScreen) {
            painter.setBrush(white(0.08));
            painter.setPen(QPen(white(0.12), 0.5));
            // Inset by a quarter point so the half-point pen, centred on the path, stays inside
            // the widget.
            painter.drawEllipse(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
            const QPixmap mark = Symbols::pixmap("xmark"_sym, 10, white(0.5), devicePixelRatioF());
            // Centres the 10-point mark: in the 24-point button it lands at (7, 7).
            painter.drawPixmap(QPointF((width() - 10) / 2.0, (height() - 10) / 2.0), mark);
            return;
        }
        // Windowed: a 15-point symbol at 6.5, which centres it in the 28-point button (6.5 + 15 +
        // 6.5 = 28).
        painter.drawPixmap(
            QPointF(6.5, 6.5),
            Symbols::pixmap("xmark.circle.fill"_sym, 15, DefinitionStyle::secondary(), devicePixelRatioF()));
    }

private:
    bool m_fullScreen;
};
} // namespace

WatchDefinitionPanel::WatchDefinitionPanel(AIConfigStore& aiConfig, const SpeakerFactory& speakers,
                                           InlineDefinitionView::Callbacks callbacks, bool fullScreen,
                                           QWidget* parent)
    : QWidget(parent), m_fullScreen(fullScreen)
{
    setObjectName(QStringLiteral("watchDefinitionPanel"));
    // Lets the corners outside the rounded rectangle show what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(panelWidth);
    // Set before the view is built: the definition views take their text
    // colours from the palette they inherit.
    if (fullScreen)
        setPalette(fullScreenPalette(palette()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panel draws the rounded background itself, so the view stays transparent.
    m_view = new InlineDefinitionView(aiConfig, speakers, std::move(callbacks), {maxHeight, true}, this);
    layout->addWidget(m_view, 0, Qt::AlignTop);
    // The panel's height follows the content, and the button is re-placed because the scroll bar
    // may have appeared or gone with it.
    connect(m_view, &InlineDefinitionView::contentHeightChanged, this, [this](int height) {
        setFixedHeight(height);
        placeCloseButton();
        emit contentHeightChanged(height);
    });
    // The view must hold a QScrollArea: its bar is used without a check, here and in
    // placeCloseButton.
    QScrollBar* bar = m_view->findChild<QScrollArea*>()->verticalScrollBar();
    if (fullScreen) {
        // The scroll area's style sheet cuts the palette's inheritance: its bar is set directly.
        bar->setPalette(palette());
    }
    // The bar runs along the straight part of the right edge, inside the
    // border: at full height its square ends would stick out of the rounded corners.
    if (QLayout* barBox = bar->parentWidget() ? bar->parentWidget()->layout() : nullptr)
        barBox->setContentsMargins(0, int(cornerRadius), scrollBarInset, int(cornerRadius));
    m_close = new PanelCloseButton(fullScreen, this);
    // The click only emits closeRequested; the panel does not hide itself.
    connect(m_close, &QPushButton::clicked, this, &WatchDefinitionPanel::closeRequested);
    // When a long entry makes the bar scrollable, its range changes and the button moves left of
    // it.
    connect(m_view->findChild<QScrollArea*>()->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &WatchDefinitionPanel::placeCloseButton);
    // First placement for the starting width, before any resize or content arrives.
    placeCloseButton();
    if (parent)
        new WatchPopupShadow(this, cornerRadius, shadowLayers(fullScreen));
}

// 78% opaque, so the video shows faintly through the full-screen panel.
QColor WatchDefinitionPanel::fullScreenFill()
{
    return bgDark(0.78);
}

// Keeps the base palette's other roles and overwrites, in each colour group, the window, text and
// bevel roles. All of them derive from the opaque dark fill: Base is lighter(130), Button
// lighter(170), Dark darker(150). Disabled text is white at 40%.
QPalette WatchDefinitionPanel::fullScreenPalette(const QPalette& base)
{
    QPalette dark = base;
    const QColor window = bgDark(1.0);
    const QColor text = Qt::white;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor groupText = group == QPalette::Disabled ? white(0.4) : text;
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, groupText);
        dark.setColor(group, QPalette::Text, groupText);
        dark.setColor(group, QPalette::ButtonText, groupText);
        dark.setColor(group, QPalette::BrightText, text);
        dark.setColor(group, QPalette::Base, window.lighter(130));
        dark.setColor(group, QPalette::AlternateBase, window.lighter(150));
        dark.setColor(group, QPalette::Button, window.lighter(170));
        dark.setColor(group, QPalette::Light, window.lighter(250));
        dark.setColor(group, QPalette::Midlight, window.lighter(200));
        dark.setColor(group, QPalette::Mid, window.lighter(150));
        dark.setColor(group, QPalette::Dark, window.darker(150));
        dark.setColor(group, QPalette::Shadow, Qt::black);
        dark.setColor(group, QPalette::PlaceholderText, white(0.4));
    }
    return dark;
}

// Each layer is a colour and two numbers handed to CardShadow as given. Windowed: a black layer at
// 35% and a transparent one. Full screen: black at 55% and a faint accent-coloured layer at 6%
// alpha.
std::vector<CardShadow::Layer> WatchDefinitionPanel::shadowLayers(bool fullScreen)
{
    if (!fullScreen)
        return {{QColor::fromRgbF(0, 0, 0, 0.35f), 20, 10}, {Qt::transparent, 20, 0}};
    QColor glow = AppColors::accent().toQColor();
    glow.setAlphaF(0.06f);
    return {{QColor::fromRgbF(0, 0, 0, 0.55f), 28, 14}, {glow, 20, 0}};
}

void WatchDefinitionPanel::setContent(const InlineDefinitionView::Content& content)
{
    m_view->setContent(content);
    // Raised again so the view's new content stays beneath the button.
    m_close->raise();
}

// The button sits padding points from the top and from the right. When the bar can scroll (maximum
// above zero), it moves further left by the bar's width plus the inset. Example: panel width 520,
// padding 8, a bar hinted 10 wide gives 13, so x = 520 − 8 − 13 − 28 = 471.
void WatchDefinitionPanel::placeCloseButton()
{
    const int padding = m_fullScreen ? 10 : 8;
    // Clear of the scroll bar a long entry shows at the right edge.
    const QScrollBar* bar = m_view->findChild<QScrollArea*>()->verticalScrollBar();
    const int scrollBar = bar->maximum() > 0 ? bar->sizeHint().width() + scrollBarInset : 0;
    m_close->move(width() - padding - scrollBar - m_close->width(), padding);
    m_close->raise();
}

void WatchDefinitionPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width moves the button's right-aligned position.
    placeCloseButton();
}

void WatchDefinitionPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset half a point so the 1-point border is drawn fully inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    QColor fill = fullScreenFill();
    // Windowed: the definition style's window colour at 97% alpha replaces the full-screen fill.
    if (!m_fullScreen) {
        fill = DefinitionStyle::windowBackground();
        fill.setAlphaF(0.97f);
    }
    painter.fillPath(shape, fill);
    // Full screen: a diagonal gradient from white at 18% at the top left to 4% at the bottom
    // right. Windowed: both stops are equal, so the border is flat.
    QLinearGradient border(box.topLeft(), box.bottomRight());
    if (m_fullScreen) {
        border.setColorAt(0, white(0.18));
        border.setColorAt(1, white(0.04));
    } else {
        border.setColorAt(0, DefinitionStyle::primary(0.12));
        border.setColorAt(1, DefinitionStyle::primary(0.12));
    }
    painter.setPen(QPen(QBrush(border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void WatchDefinitionPanel::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are ignored, so the event goes on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Global positions, so the travel stays correct while the panel itself moves under the cursor.
    m_drag.press(event->globalPosition());
}

void WatchDefinitionPanel::mouseMoveEvent(QMouseEvent* event)
{
    // move gives a travel only once the drag has started, past the 4-point threshold the header
    // sets.
    if (const std::optional<QPointF> travel = m_drag.move(event->globalPosition()))
        emit dragMoved(*travel);
}

void WatchDefinitionPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a press here, or of another button, does nothing.
    if (!m_drag.isPressed() || event->button() != Qt::LeftButton)
        return;
    // dragFinished is emitted only when release reports dragEnd.
    if (m_drag.release() == WatchPopupDrag::Release::dragEnd)
        emit dragFinished();
}
