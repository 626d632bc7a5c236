/*
 * Builds a one-row notice widget holding a symbol, a wrapped message and a close button, painted
 * on a rounded card, and provides static helpers for the floating window that hosts it. A caller
 * makes the host once with makeWindow and then calls setContent whenever the message changes.
 * setContent empties the host's layout and inserts a fresh banner, so the window keeps no banner
 * state of its own. The dismiss callback is moved into the close button's click handler.
 * tellReader passes the label's current text to a ReaderNotice child.
 */
#include "views/mainwindow/OfflineBannerView.h"

#include "views/widgets/ReaderNotice.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

OfflineBannerView::OfflineBannerView(const QString& message, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("offlineBannerView"));
    auto* row = new QHBoxLayout(this);
    // Horizontal margins only: the height is fixed by the host window, and each widget is centred
    // vertically through AlignVCenter.
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);

    const QColor secondary = SystemColors::secondaryLabel(palette());
    auto* symbol = new QLabel;
    Symbols::apply(symbol, "wifi.slash"_sym, 16, secondary);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    m_messageLabel = new QLabel(message);
    m_messageLabel->setObjectName(QStringLiteral("offlineBannerMessage"));
    // Plain text, so a message that contains tag-like characters is shown as typed and is not
    // parsed as rich text.
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    QFont font = m_messageLabel->font();
    font.setPixelSize(13);
    m_messageLabel->setFont(font);
    // Two lines at most; the window's height holds no more.
    m_messageLabel->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2);
    // Stretch factor 1 gives the label all the width left between the symbol and the close button,
    // so where it wraps depends on the window width.
    row->addWidget(m_messageLabel, 1, Qt::AlignVCenter);
    row->addSpacing(8);

    m_closeButton = new QToolButton;
    m_closeButton->setObjectName(QStringLiteral("offlineBannerClose"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    Symbols::apply(m_closeButton, "xmark.circle.fill"_sym, 14, secondary);
    // The banner never hides or deletes itself on a click; whatever should happen is left to the
    // callback. An empty function is allowed and makes the click do nothing.
    connect(m_closeButton, &QToolButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss) {
            onDismiss();
        }
    });
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    // The notice has no place in the layout; it is used only through tellReader.
    m_notice = new ReaderNotice(this);
    m_notice->setObjectName(QStringLiteral("offlineBannerNotice"));
}

QString OfflineBannerView::message() const
{
    return m_messageLabel->text();
}

void OfflineBannerView::tellReader()
{
    // Reads the label each time, so the text spoken is always the text shown.
    m_notice->say(message());
}

void OfflineBannerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-px border stroke falls wholly inside the widget instead of
    // being half clipped at its edges.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    painter.fillPath(shape, palette().color(QPalette::Window));
    QColor border = SystemColors::secondaryLabel(palette());
    // The border is the secondary label colour at a fifth of its own alpha: an opaque colour (1.0)
    // gives 0.2.
    border.setAlphaF(border.alphaF() * 0.2f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

QWidget* OfflineBannerView::makeWindow()
{
    // A tool-tip window is override-redirect on X11: no frame, above normal
    // windows, on every desktop and beside full-screen windows, never focused.
    auto* window = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                            Qt::WindowDoesNotAcceptFocus);
    window->setObjectName(QStringLiteral("offlineBannerWindow"));
    window->setWindowTitle(QStringLiteral("Quillomarch"));
    // Needed for the corners outside the banner's rounded path to stay see-through instead of
    // showing a square background.
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // The window never resizes, so the banner inside it is always 420 by 44.
    window->setFixedSize(windowSize);
    auto* layout = new QHBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    return window;
}

OfflineBannerView* OfflineBannerView::setContent(QWidget* window, const QString& message,
                                                 std::function<void()> onDismiss)
{
    // Expects a window made by makeWindow, whose layout it takes apart.
    QLayout* layout = window->layout();
    // Each old widget is hidden at once but deleted only on the event loop, so a call that starts
    // from a click inside the old banner returns before that banner is destroyed.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        // Deletes only the layout item; the widget is handled above.
        delete item;
    }
    // Created without a parent; adding it to the layout reparents it to the window.
    auto* view = new OfflineBannerView(message, std::move(onDismiss));
    layout->addWidget(view);
    return view;
}
