#include "views/card/CardAIInsight.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"

#include "views/widgets/ReaderNotice.h"

#include <QApplication>
#include <QPointer>

CardAIInsight::CardAIInsight(AIConfigStore& aiConfig, AddToJournalCallback onAddToJournal, AIInsightRoad* road,
                             QObject* parent)
    : QObject(parent), m_aiConfig(aiConfig), m_onAddToJournal(std::move(onAddToJournal)), m_road(road)
{
}

void CardAIInsight::setState(const std::optional<AIWordInsight>& insight, bool loading,
                             const std::optional<QString>& error)
{
    const bool wasLoading = m_loading;
    m_insight = insight;
    m_loading = loading;
    m_error = error;
    if (m_section) {
        m_section->setState(m_insight, m_loading, m_error);
        emit sectionChanged();
    }
    if (wasLoading && !m_loading && m_insight)
        emit insightLoaded();
    if (wasLoading && !m_loading && (m_insight || m_error)) {
        const QString spoken = m_insight ? AIInsightSection::spokenExplanation(*m_insight) : *m_error;
        // Once the view has the new state on screen and the keyboard in it.
        QMetaObject::invokeMethod(
            this, [this, spoken] { tellArrival(spoken); }, Qt::QueuedConnection);
    }
}

void CardAIInsight::tellArrival(const QString& spoken)
{
    const QString now =
        m_insight ? AIInsightSection::spokenExplanation(*m_insight) : m_error.value_or(QString());
    if (!m_notice || m_loading || now != spoken)
        return;
    // A reader that heard the keyboard land on these very words needs them no more.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == m_notice->window() && focus->accessibleName() == spoken)
        return;
    m_notice->say(spoken);
}

bool CardAIInsight::hasConfiguredRoad() const
{
    return m_road && m_road->isConfigured();
}

bool CardAIInsight::startRun(const QString& word, bool hasResult)
{
    const QString identity = word + (hasResult ? QStringLiteral("-true") : QStringLiteral("-false"));
    if (identity == m_runIdentity)
        return false;
    m_runIdentity = identity;
    ++m_run;
    return true;
}

void CardAIInsight::fetch(const QString& word, const std::optional<DictionaryResult>& result)
{
    if (!m_road) {
        // A card without an insight road never shows the section.
        reset();
        return;
    }
    // The keyring is shared with other programs: a key added or removed there
    // since the last look shows up through the change signal, which builds
    // or drops the AI section.
    m_aiConfig.refreshKey();
    if (!result || !m_road->isConfigured()) {
        reset();
        return;
    }
    const quint64 run = m_run;
    AIInsightRoad::Listener listener;
    listener.isCurrent = [this, run] { return run == m_run; };
    listener.onCached = [this](const AIWordInsight& insight) {
        setState(insight, false, std::nullopt);
        // The host makes room for the section on this signal; a cached insight needs it as much as a fetched one.
        emit insightLoaded();
    };
    listener.onNoKey = [this] { reset(); };
    listener.onRequest = [this] { setState(std::nullopt, true, std::nullopt); };
    listener.onFinished = [this](const AIResult<AIWordInsight>& outcome) {
        if (outcome)
            setState(outcome.value(), false, std::nullopt);
        else
            setState(std::nullopt, false, outcome.error().errorDescription());
    };
    m_road->run({word, AIInsightService::existingDefinitions(*result)}, this, std::move(listener));
}

AIInsightSection* CardAIInsight::makeSection(AIInsightSection::Style style, bool offersRetry)
{
    auto* section = new AIInsightSection(m_aiConfig, style, bool(m_onAddToJournal), offersRetry);
    section->setState(m_insight, m_loading, m_error);
    section->setAddOutcome(m_addNews ? std::optional(m_addNews->result) : std::nullopt);
    connect(section, &AIInsightSection::addRequested, this, &CardAIInsight::addToJournal);
    connect(section, &AIInsightSection::retryRequested, this, &CardAIInsight::retryRequested);
    m_section = section;
    return section;
}

void CardAIInsight::addToJournal()
{
    if (!m_insight || !m_onAddToJournal)
        return;
    const AIWordInsight& insight = *m_insight;
    JournalDraft draft;
    draft.definition = insight.plainExplanation;
    draft.partOfSpeech = insight.partOfSpeech.value_or(QString());
    draft.example = insight.exampleSentence.value_or(QString());
    draft.notes = buildAIInsightNotes(insight);
    m_onAddToJournal(draft, [self = QPointer<CardAIInsight>(this)](const JournalAddNews& news) {
        if (!self || self->m_addNews == news)
            return;
        self->m_addNews = news;
        if (self->m_section)
            self->m_section->setAddOutcome(news.result);
        emit self->addChanged(news);
    });
}
