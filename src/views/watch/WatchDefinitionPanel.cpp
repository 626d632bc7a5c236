#include "views/watch/WatchDefinitionPanel.h"

#include "views/card/DefinitionStyle.h"
#include "views/widgets/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr double cornerRadius = 16;
constexpr double dragStartDistance = 4;

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// The round "xmark" in the secondary colour, which shows on the panel's colour.
class PanelCloseButton : public QPushButton
{
public:
    explicit PanelCloseButton(QWidget* parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("panelClose"));
        setFixedSize(28, 28);
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setProperty(Symbols::propertyName, QStringLiteral("xmark.circle.fill"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(
            QPointF(6.5, 6.5),
            Symbols::pixmap("xmark.circle.fill"_sym, 15, DefinitionStyle::secondary(), devicePixelRatioF()));
    }
};
} // namespace

WatchDefinitionPanel::WatchDefinitionPanel(InlineDefinitionView::Callbacks callbacks, bool fullScreen,
                                           QWidget* parent)
    : QWidget(parent), m_fullScreen(fullScreen)
{
    setObjectName(QStringLiteral("watchDefinitionPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(panelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panel draws the rounded background itself, so the view stays transparent.
    m_view = new InlineDefinitionView(std::move(callbacks), {maxHeight, true});
    layout->addWidget(m_view, 0, Qt::AlignTop);
    connect(m_view, &InlineDefinitionView::contentHeightChanged, this, [this](int height) {
        setFixedHeight(height);
        placeCloseButton();
        emit contentHeightChanged(height);
    });
    // The definition views draw with the application's palette on the panel's
    // window colour in both modes, so the close button keeps the look that shows on it.
    m_close = new PanelCloseButton(this);
    connect(m_close, &QPushButton::clicked, this, &WatchDefinitionPanel::closeRequested);
    connect(m_view->findChild<QScrollArea*>()->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &WatchDefinitionPanel::placeCloseButton);
    placeCloseButton();
}

void WatchDefinitionPanel::setContent(const InlineDefinitionView::Content& content)
{
    m_view->setContent(content);
    m_close->raise();
}

void WatchDefinitionPanel::placeCloseButton()
{
    const int padding = m_fullScreen ? 10 : 8;
    // Clear of the scroll bar a long entry shows at the right edge.
    const QScrollBar* bar = m_view->findChild<QScrollArea*>()->verticalScrollBar();
    const int scrollBar = bar->maximum() > 0 ? bar->sizeHint().width() : 0;
    m_close->move(width() - padding - scrollBar - m_close->width(), padding);
    m_close->raise();
}

void WatchDefinitionPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCloseButton();
}

void WatchDefinitionPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    // The definition views take their colours from the application's palette,
    // so the panel keeps its window colour behind them in both modes.
    QColor fill = DefinitionStyle::windowBackground();
    fill.setAlphaF(0.97f);
    painter.fillPath(shape, fill);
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
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressGlobal = event->globalPosition();
    m_dragging = false;
}

void WatchDefinitionPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressGlobal)
        return;
    const QPointF travel = event->globalPosition() - *m_pressGlobal;
    if (!m_dragging && std::hypot(travel.x(), travel.y()) >= dragStartDistance)
        m_dragging = true;
    if (m_dragging)
        emit dragMoved(travel);
}

void WatchDefinitionPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressGlobal || event->button() != Qt::LeftButton)
        return;
    m_pressGlobal.reset();
    if (m_dragging) {
        m_dragging = false;
        emit dragFinished();
    }
}
