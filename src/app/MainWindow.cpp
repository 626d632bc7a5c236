#include "app/MainWindow.h"

#include "views/mainwindow/MainWindowView.h"

#include <QEvent>
#include <QShortcut>
#include <QVBoxLayout>

MainWindow::MainWindow(MainWindowState& state, MainWindowCallbacks callbacks, TabContentBuilders builders,
                       AISwitch& ai, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quillomarch"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new MainWindowView(state, std::move(callbacks), std::move(builders), ai);
    layout->addWidget(m_view);

    // Ctrl+Q from any of our windows goes through the one quit routine.
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &MainWindow::quitRequested);
}

void MainWindow::limitMinimumSize(QSize most)
{
    m_view->setMinimumSize(m_view->minimumSize().boundedTo(most));
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const bool fullScreen = windowState().testFlag(Qt::WindowFullScreen);
        if (fullScreen != m_fullScreen) {
            m_fullScreen = fullScreen;
            m_fullScreenTransition = true;
            emit fullScreenChanged(fullScreen);
        }
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_fullScreenTransition) {
        m_fullScreenTransition = false;
        emit fullScreenTransitionFinished();
    }
}
