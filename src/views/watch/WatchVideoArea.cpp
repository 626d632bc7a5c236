#include "views/watch/WatchVideoArea.h"

#include "views/card/DefinitionStyle.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchPages.h"
#include "views/watch/WatchWarningCard.h"
#include "views/widgets/ActivitySpinner.h"
#include "views/widgets/RoundedBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

WatchVideoArea::WatchVideoArea(const QString& unavailableReason, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("videoRegion"));
    setAutoFillBackground(true);

    m_errorCard = new WatchWarningCard(QStringLiteral("playerErrorCard"), QStringLiteral("playerErrorTitle"),
                                       QStringLiteral("playerErrorDetail"), this);
    m_reload = m_errorCard->addButton(QStringLiteral("Reload"), QStringLiteral("reloadPlayer"));
    m_openInBrowser =
        m_errorCard->addButton(QStringLiteral("Open in YouTube"), QStringLiteral("openInBrowser"));
    m_errorCard->hide();

    // Where no web page can run (as root), this says so in place of the pages.
    m_unavailableNotice = new WatchWarningCard(QStringLiteral("watchUnavailable"), QString(),
                                               QStringLiteral("watchUnavailableReason"), this);
    m_unavailableNotice->setTexts(QStringLiteral("The Watch tab can't run as root"), unavailableReason);
    m_unavailableNotice->setVisible(!unavailableReason.isEmpty());

    m_subtitleBar = new SubtitleBar(this);
    m_subtitleBar->hide();

    auto* pill = new RoundedBox(this);
    pill->setAttribute(Qt::WA_TranslucentBackground);
    pill->setFill(QColor::fromRgbF(0, 0, 0, 0.7f));
    pill->setRadius(8);
    pill->setObjectName(QStringLiteral("captionLoadingPill"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(8);
    row->addWidget(new ActivitySpinner(14));
    row->addWidget(DefinitionStyle::plainLabel(QStringLiteral("Loading captions..."),
                                               DefinitionStyle::font(14), Qt::white));
    pill->hide();
    m_loadingPill = pill;
}

void WatchVideoArea::setPage(WatchPage* page)
{
    m_page = page;
    m_controlsTop = m_controlsBottom = 0;
    if (!page)
        return;
    page->setParent(this);
    page->setGeometry(rect());
    page->lower();
    page->show();
}

void WatchVideoArea::setPlayerControls(double top, double bottom)
{
    m_controlsTop = top;
    m_controlsBottom = bottom;
    layoutOverlays();
}

void WatchVideoArea::showProblem(Problem problem)
{
    m_errorCard->setVisible(problem != Problem::none);
    switch (problem) {
    case Problem::pageStopped:
        m_errorCard->setTexts(QStringLiteral("This page stopped"),
                              QStringLiteral("The page stopped working. Reload it to browse on."));
        break;
    case Problem::videoStopped:
        m_errorCard->setTexts(
            QStringLiteral("This video stopped"),
            QStringLiteral("The page playing this video stopped working. Reload it to watch on."));
        break;
    case Problem::none:
    case Problem::videoRefused:
        m_errorCard->setTexts(
            QStringLiteral("This video can't be played here"),
            QStringLiteral(
                "This video couldn't be played in the app. You can watch it in your browser instead."));
        break;
    }
    // A stopped page is mended by a reload; a video the site refuses, only elsewhere.
    const bool stopped = problem == Problem::videoStopped || problem == Problem::pageStopped;
    m_reload->setVisible(stopped);
    m_openInBrowser->setVisible(!stopped);
}

void WatchVideoArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}

int WatchVideoArea::captionBottom(int height) const
{
    // The player's bar counts only while a player shows.
    if (!qobject_cast<WatchPlayerPage*>(m_page.data()))
        return SubtitleBar::overlayBottom(this->height(), height, 0, 0);
    return SubtitleBar::overlayBottom(this->height(), height, m_controlsTop, m_controlsBottom);
}

void WatchVideoArea::layoutOverlays()
{
    const QRect area = rect();
    if (m_page)
        m_page->setGeometry(area);
    for (WatchWarningCard* centred : {m_errorCard, m_unavailableNotice}) {
        if (centred->isVisible())
            centred->centreIn(area);
    }
    if (m_subtitleBar->isVisible())
        m_subtitleBar->setMaximumBarWidth(area.width() - 48);
    // The caption line, or the pill while it loads, centred above the bottom.
    for (QWidget* line : {static_cast<QWidget*>(m_subtitleBar), m_loadingPill}) {
        if (!line->isVisible())
            continue;
        const QSize hint = line->sizeHint();
        line->setGeometry((area.width() - hint.width()) / 2, captionBottom(hint.height()) - hint.height(),
                          hint.width(), hint.height());
        line->raise();
    }
    emit laidOut();
}
