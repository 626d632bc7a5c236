#include "app/MenuBarExtra.h"

#include "shell/MenuBarPopoverCoordinator.h"
#include "utilities/Log.h"
#include "views/menubar/MenuBarAnchor.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {
// The window that drops down from the icon. Not a Qt::Popup: the
// accessibility bus lists no popup among the application's windows, so a
// screen reader would find none of its rows. It closes as a popup does, when
// another window takes the focus, and clears the shared flag when it closes.
class MenuBarPopup : public QWidget
{
public:
    MenuBarPopup(MenuBarPopoverCoordinator& coordinator, std::function<QRect()> iconGeometry)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          m_coordinator(coordinator), m_iconGeometry(std::move(iconGeometry))
    {
        setObjectName(QStringLiteral("menuBarWindow"));
        // Not the main window's name: a reader announces a window by it, and
        // must tell the two apart.
        setWindowTitle(QStringLiteral("Quillomarch tray"));
    }

    // Where the window goes for a given size; asked again whenever its
    // content asks for another size while it shows.
    void setPlacement(std::function<QPoint(QSize)> place) { m_place = std::move(place); }

    // Takes the size the content asks for at the place that size needs, in
    // one request: a resize and a move apart would show the grown window at
    // the old place, off the work area, for a moment.
    void fitContent()
    {
        const QSize size = sizeHint().expandedTo(QSize(1, 1));
        const QRect target(m_place ? m_place(size) : pos(), size);
        if (target != geometry()) {
            setGeometry(target);
        }
    }

protected:
    bool event(QEvent* event) override
    {
        // The recent rows come in after the window opens (they are read
        // anew each time it shows) and go as they are removed.
        if (event->type() == QEvent::LayoutRequest) {
            const bool handled = QWidget::event(event);
            fitContent();
            return handled;
        }
        // A click on the icon itself is the icon's to answer (it closes the
        // window); closing here as well would let that click open it again.
        if (event->type() == QEvent::WindowDeactivate && isVisible() &&
            !m_iconGeometry().contains(QCursor::pos())) {
            hide();
        }
        return QWidget::event(event);
    }

    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        m_coordinator.setMenuBarPresented(false);
    }

private:
    MenuBarPopoverCoordinator& m_coordinator;
    std::function<QRect()> m_iconGeometry;
    std::function<QPoint(QSize)> m_place;
};

} // namespace

MenuBarExtra::MenuBarExtra(MenuBarPopoverCoordinator& coordinator, MenuBarActions actions,
                           std::function<QWidget*(const MenuBarActions&)> contentBuilder, QObject* parent)
    : QObject(parent), m_coordinator(coordinator), m_actions(std::move(actions)),
      m_contentBuilder(std::move(contentBuilder))
{
    connect(&m_coordinator, &MenuBarPopoverCoordinator::isMenuBarPresentedChanged, this,
            &MenuBarExtra::setPresented);

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        Log::line(QStringLiteral(
            "MenuBarExtra: ⚠️ No system tray available - launch Quillomarch again to bring its window forward"));
        return;
    }
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_menu->addAction(QStringLiteral("Open Quillomarch"), [this] { m_actions.showMainWindow(); });
    m_menu->addAction(QStringLiteral("Journal"), [this] { m_actions.showJournal(); });
    m_menu->addAction(QStringLiteral("Preferences"), [this] { m_actions.showPreferences(); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Quillomarch"), [this] { m_actions.onQuit(); });

    m_tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/MenuBarIcon.svg")), this);
    m_tray->setToolTip(QStringLiteral("Quillomarch"));
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) {
            return;
        }
        if (!m_contentBuilder) {
            m_actions.showMainWindow();
            return;
        }
        m_coordinator.setMenuBarPresented(!m_coordinator.isMenuBarPresented());
    });
    m_tray->show();
}

MenuBarExtra::~MenuBarExtra()
{
    delete m_popup;
    delete m_menu;
}

void MenuBarExtra::setPresented(bool presented)
{
    if (presented) {
        showPopup();
    } else if (m_popup && m_popup->isVisible()) {
        m_popup->hide();
    }
}

void MenuBarExtra::showPopup()
{
    if (!m_contentBuilder) {
        m_coordinator.setMenuBarPresented(false);
        return;
    }
    if (!m_popup) {
        m_popup = new MenuBarPopup(m_coordinator, [this] { return m_tray ? m_tray->geometry() : QRect(); });
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window's height follows its content (the recent rows come and
        // go), sized and placed by the window itself: a layout that sized it
        // would grow it where it stands.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        layout->addWidget(m_contentBuilder(m_actions));
    }
    // The icon's geometry as the tray reports it now, when it was activated.
    const QRect icon = m_tray ? m_tray->geometry() : QRect();
    const QPoint pointer = QCursor::pos();
    const bool onIcon = MenuBarAnchor::sourceFor(m_tray != nullptr, icon) == MenuBarAnchor::Source::trayIcon;
    QScreen* screen = QGuiApplication::screenAt(onIcon ? icon.center() : pointer);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), m_popup->sizeHint());
    const bool trayAvailable = m_tray != nullptr;
    auto* popup = static_cast<MenuBarPopup*>(m_popup.data());
    popup->setPlacement([trayAvailable, icon, pointer, area](QSize size) {
        return MenuBarAnchor::windowPosition(trayAvailable, icon, pointer, area, size);
    });
    popup->fitContent();
    m_popup->show();
    m_popup->raise();
    m_popup->activateWindow();
}
