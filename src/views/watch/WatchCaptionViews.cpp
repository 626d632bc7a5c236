/*
 * Keeps the Watch tab's caption widgets in step with the session. showError mirrors the session's
 * caption error into an error row that is built here and starts hidden. showCue puts the current
 * cue on the area's subtitle bar or, when there is no cue, may show the loading pill instead.
 * Afterwards it lays the area's overlays out again.
 */
#include "views/watch/WatchCaptionViews.h"

#include "views/card/DefinitionStyle.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchSession.h"
#include "views/watch/WatchVideoArea.h"
#include "views/widgets/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>

WatchCaptionViews::WatchCaptionViews(const WatchSession& session, WatchVideoArea& area)
    : m_session(session), m_area(area)
{
    m_errorRow = new QWidget;
    m_errorRow->setObjectName(QStringLiteral("captionErrorRow"));
    auto* row = new QHBoxLayout(m_errorRow);
    row->setContentsMargins(16, 0, 16, 8);
    row->setSpacing(8);
    auto* icon = new QLabel;
    Symbols::apply(icon, "exclamationmark.triangle.fill"_sym, 12, DefinitionStyle::orange());
    row->addWidget(icon);
    m_errorText = DefinitionStyle::plainLabel(QString(), DefinitionStyle::font(12), DefinitionStyle::secondary());
    m_errorText->setObjectName(QStringLiteral("captionErrorText"));
    row->addWidget(m_errorText, 1);
    m_errorRow->hide();
}

void WatchCaptionViews::showError()
{
    // With no error the row hides and its text is emptied.
    m_errorRow->setVisible(m_session.captionError().has_value());
    m_errorText->setText(m_session.captionError().value_or(QString()));
}

void WatchCaptionViews::showCue(bool force)
{
    const int index = m_session.currentCueIndex();
    // The bar is rebuilt only when the cue, the learner's known generation or its ordinal moved.
    // These last two can change which words are tinted on the same cue. force rebuilds regardless.
    if (!force && index == m_barCue && m_barKnownGeneration == m_session.learner().knownGeneration() &&
        m_barLearnerOrdinal == m_session.learner().ordinal())
        return;
    m_barCue = index;
    m_barKnownGeneration = m_session.learner().knownGeneration();
    m_barLearnerOrdinal = m_session.learner().ordinal();
    // A negative index means no cue at this time, and the bar then hides.
    const bool showBar = index >= 0;
    if (showBar)
        m_area.subtitleBar()->setLine(m_session.captions().at(index).text, m_session.learner().rules());
    m_area.subtitleBar()->setVisible(showBar);
    // With a cue the pill is always hidden, so bar and pill never show together.
    m_area.loadingPill()->setVisible(!showBar && m_session.isLoadingCaptions() && m_session.player().onSite &&
                                     m_session.player().showsAVideo && !m_session.player().stopped);
    // Visibility and the bar's line both change the overlays' sizes, so their places are worked
    // out again.
    m_area.layoutOverlays();
}
