#include "app/MenuBarExtra.h"

#include "services/MenuBarPopoverCoordinator.h"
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
        setWindowTitle(QStringLiteral("Quillomarch"));
    }

protected:
    bool event(QEvent* event) override
    {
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
        auto* popup = new MenuBarPopup(m_coordinator, [this] { return m_tray ? m_tray->geometry() : QRect(); });
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window's height follows its content (the recent rows come and go).
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(m_contentBuilder(m_actions));
        popup->adjustSize();
        m_popup = popup;
    }
    // The icon's geometry as the tray reports it now, when it was activated.
    const QRect icon = m_tray ? m_tray->geometry() : QRect();
    const QPoint pointer = QCursor::pos();
    const bool onIcon = MenuBarAnchor::sourceFor(m_tray != nullptr, icon) == MenuBarAnchor::Source::trayIcon;
    QScreen* screen = QGuiApplication::screenAt(onIcon ? icon.center() : pointer);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), m_popup->size());
    m_popup->move(MenuBarAnchor::windowPosition(m_tray != nullptr, icon, pointer, area, m_popup->size()));
    m_popup->show();
    m_popup->raise();
    m_popup->activateWindow();
}
