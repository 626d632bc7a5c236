/*
 * Makes an invisible, zero-size widget act as an application-wide event filter while it is shown.
 * The filter is installed on show and removed on hide and on destruction. For each key press or
 * shortcut override, match decides which of the three actions, if any, it belongs to.
 */
#include "views/menubar/KeyboardShortcutView.h"

#include <QApplication>
#include <QKeyEvent>

KeyboardShortcutView::KeyboardShortcutView(QWidget* parent) : QWidget(parent)
{
    // It never takes clicks or the keyboard itself; it acts only through the filter.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
}

KeyboardShortcutView::~KeyboardShortcutView()
{
    removeMonitor();
}

KeyboardShortcutView::Shortcut KeyboardShortcutView::match(const QKeyEvent& event)
{
    // Only Ctrl is tested, so Ctrl+Shift+J also matches the J shortcut.
    if (!(event.modifiers() & Qt::ControlModifier)) {
        return Shortcut::none;
    }
    switch (event.key()) {
    case Qt::Key_J:
        return Shortcut::cmdJ;
    case Qt::Key_Comma:
        return Shortcut::cmdComma;
    case Qt::Key_Q:
        return Shortcut::cmdQ;
    default:
        return Shortcut::none;
    }
}

bool KeyboardShortcutView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Every other event is passed on unchanged.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
        return QWidget::eventFilter(watched, event);
    }
    const Shortcut shortcut = match(*static_cast<QKeyEvent*>(event));
    if (shortcut == Shortcut::none) {
        return QWidget::eventFilter(watched, event);
    }
    // Accepting a shortcut override marks the key as handled, so it comes back as a key press
    // instead of triggering another shortcut.
    event->accept();
    if (type == QEvent::ShortcutOverride) {
        // Claimed here, the key arrives as a plain key press below instead of
        // firing some other shortcut on the way.
        return true;
    }
    // none was ruled out above, so the last branch can only be Q.
    const std::function<void()>& action =
        shortcut == Shortcut::cmdJ ? onCmdJ : shortcut == Shortcut::cmdComma ? onCmdComma : onCmdQ;
    if (action) {
        // A copy: the action may close the window and so destroy this view.
        std::function<void()> run = action;
        run();
    }
    // Swallowed even when the action is empty.
    return true;
}

void KeyboardShortcutView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    installMonitor();
}

void KeyboardShortcutView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    removeMonitor();
}

void KeyboardShortcutView::installMonitor()
{
    // The flag prevents a second install when the widget is shown again; with no application
    // object nothing is installed.
    if (m_monitoring || !qApp) {
        return;
    }
    qApp->installEventFilter(this);
    m_monitoring = true;
    // Counts only real installs, so a repeated show leaves the count unchanged.
    ++m_installCount;
}

void KeyboardShortcutView::removeMonitor()
{
    if (!m_monitoring) {
        return;
    }
    // The application object may already be gone when this runs from the destructor.
    if (qApp) {
        qApp->removeEventFilter(this);
    }
    m_monitoring = false;
}
