/*
 * Hosts the welcome flow in a fixed-size window with only a title and close button, placed at the
 * centre of the available area of the screen under the pointer.
 */
#include "WelcomeWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

// CustomizeWindowHint limits the frame to the hints listed, so there is no minimise or maximise
// button.
WelcomeWindow::WelcomeWindow(std::function<void()> onComplete, std::function<void()> onOpenJournal,
                             WelcomeFlowView::Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_flow(new WelcomeFlowView(std::move(onComplete), std::move(onOpenJournal), std::move(services), 3, this))
{
    setObjectName(QStringLiteral("welcomeWindow"));
    setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_flow);
    // Neither resizable nor minimisable: the flow is laid out for exactly this size.
    setFixedSize(WelcomeFlowView::contentWidth, WelcomeFlowView::contentHeight);
    centreOnScreen();
}

void WelcomeWindow::centreOnScreen()
{
    // The pointer's screen, or else the primary one; with no screen at all the window stays where
    // it is.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    QRect frame(QPoint(0, 0), size());
    // Centres on availableGeometry, which leaves out the panels, rather than on the full screen.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
