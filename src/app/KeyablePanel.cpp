#include "app/KeyablePanel.h"

#include "platform/WindowActivation.h"

#include <QEvent>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

KeyablePanel::KeyablePanel(WindowActivation& activation, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_activation(activation)
{
    setObjectName(QStringLiteral("definitionCardWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A layout would otherwise raise the window's minimum size as its content
    // grows, and the window would grow downwards at once, past the screen's
    // edge, before the road moves it for its new height.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_resize = new QPropertyAnimation(this, "geometry", this);
    // Escape closes it as it closes any popup, whichever of its parts has the
    // keyboard.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (isVisible()) {
            fadeOutAndClose(0.2);
        }
    });
}

void KeyablePanel::setTranslucent(bool translucent)
{
    setAttribute(Qt::WA_TranslucentBackground, translucent);
}

void KeyablePanel::setContentView(QWidget* view)
{
    delete m_content;
    m_content = view;
    if (view) {
        layout()->addWidget(view);
    }
}

void KeyablePanel::showFadingIn(bool takeKeyboard)
{
    m_fade->stop();
    m_fade->disconnect(this);
    setWindowOpacity(0.0);
    m_awaitingFirstFrame = true;
    // Mapped with a user time of 0, which tells the window manager not to
    // focus it; it remains a window the manager may focus later.
    setAttribute(Qt::WA_ShowWithoutActivating, !takeKeyboard);
    show();
    raise();
    if (takeKeyboard) {
        takeKeyboardFocus();
    }
    // Every press reaches the window before the widget under it, buttons included.
    if (!m_watchingClicks && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_watchingClicks = true;
    }
    m_fade->setDuration(180);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->start();
}

void KeyablePanel::fadeOutAndClose(double durationSeconds)
{
    m_fade->stop();
    m_fade->disconnect(this);
    m_fade->setDuration(int(durationSeconds * 1000));
    m_fade->setEasingCurve(QEasingCurve::InCubic);
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        close();
        setWindowOpacity(1.0);
    });
    m_fade->start();
}

void KeyablePanel::resizeTo(const QRect& frame, double durationSeconds)
{
    m_resize->stop();
    // Before it is shown the panel has no place yet: its geometry is a
    // default that an animation would carry over the later placement.
    if (!isVisible()) {
        resize(frame.size());
        return;
    }
    m_resize->setDuration(int(durationSeconds * 1000));
    m_resize->setEasingCurve(QEasingCurve::OutCubic);
    m_resize->setStartValue(geometry());
    m_resize->setEndValue(frame);
    m_resize->start();
}

bool KeyablePanel::isResizing() const
{
    return m_resize->state() == QAbstractAnimation::Running;
}

bool KeyablePanel::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && m_content && isVisible() && !isResizing()) {
        const int needed = m_content->minimumSizeHint().height();
        if (needed > height()) {
            emit contentOutgrewWindow(needed);
        }
    }
    return handled;
}

bool KeyablePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress && !isActiveWindow()) {
        takeKeyboardFocus();
    }
    if (watched == windowHandle() && event->type() == QEvent::Expose && m_awaitingFirstFrame &&
        windowHandle()->isExposed()) {
        m_awaitingFirstFrame = false;
        // The window draws itself as this event is handled; the signal
        // follows in a turn of its own.
        QMetaObject::invokeMethod(this, &KeyablePanel::firstFrameShown, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void KeyablePanel::takeKeyboardFocus()
{
    QWindow* window = windowHandle();
    if (!window) {
        return;
    }
    if (!m_activation.activate(window)) {
        window->requestActivate();
    }
}
