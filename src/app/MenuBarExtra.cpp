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
// Clears the shared flag when the popup closes itself (a click outside, Esc).
class MenuBarPopup : public QWidget
{
public:
    explicit MenuBarPopup(MenuBarPopoverCoordinator& coordinator)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_coordinator(coordinator)
    {
        setObjectName(QStringLiteral("menuBarWindow"));
        setWindowTitle(QStringLiteral("Quillomarch"));
        // The click that closes the popup must not reach the tray icon as
        // well, or clicking the icon to close the window would reopen it.
        setAttribute(Qt::WA_NoMouseReplay);
    }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        m_coordinator.setMenuBarPresented(false);
    }

private:
    MenuBarPopoverCoordinator& m_coordinator;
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
        auto* popup = new MenuBarPopup(m_coordinator);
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
