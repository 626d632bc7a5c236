#include "views/watch/WatchPopupShadow.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

WatchPopupShadow::WatchPopupShadow(QWidget* popup, double cornerRadius, std::vector<CardShadow::Layer> layers)
    : QWidget(popup->parentWidget()),
      m_popup(popup),
      m_cornerRadius(cornerRadius),
      m_layers(std::move(layers)),
      m_reach(CardShadow::reach(m_layers))
{
    setObjectName(popup->objectName() + QStringLiteral("Shadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    popup->installEventFilter(this);
    // The popup's destructor runs before this widget could see it hidden.
    connect(popup, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    follow();
}

bool WatchPopupShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popup) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        // Also while the layer itself is hidden: a popup hidden then gets no Hide.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
            follow();
            break;
        case QEvent::Paint:
            // The popup fades in through an opacity effect; the shadow fades with it.
            if (popupOpacity() != m_paintedOpacity)
                update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WatchPopupShadow::follow()
{
    if (!m_popup || m_following)
        return;
    m_following = true;
    setGeometry(m_popup->geometry().adjusted(-m_reach, -m_reach, m_reach, m_reach));
    if (!m_popup->isHidden()) {
        stackUnder(m_popup);
        show();
    } else {
        hide();
    }
    m_following = false;
}

double WatchPopupShadow::popupOpacity() const
{
    const auto* effect = m_popup ? qobject_cast<QGraphicsOpacityEffect*>(m_popup->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

void WatchPopupShadow::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    if (m_cache.isNull() || m_cache.deviceIndependentSize().toSize() != size() ||
        m_cache.devicePixelRatio() != ratio) {
        const QRectF shape = QRectF(rect()).adjusted(m_reach, m_reach, -m_reach, -m_reach);
        m_cache = CardShadow::render(size(), shape, m_cornerRadius, ratio, m_layers);
    }
    QPainter painter(this);
    m_paintedOpacity = popupOpacity();
    painter.setOpacity(m_paintedOpacity);
    painter.drawImage(QPointF(0, 0), m_cache);
}
