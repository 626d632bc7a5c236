#include "views/mainwindow/DefinitionTabContentView.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"
#include "services/dictionary/DictionaryService.h"
#include "views/card/InlineDefinitionView.h"

#include <QVBoxLayout>

namespace {
bool firstSourceContains(const DictionaryResult& result, QLatin1String needle)
{
    if (!result.sourceUrls || result.sourceUrls->isEmpty()) {
        return false;
    }
    return result.sourceUrls->first().toLower().contains(needle);
}

QStringList definitionTexts(const DictionaryResult& result)
{
    QStringList texts;
    for (const Meaning& meaning : result.meanings) {
        for (const Definition& definition : meaning.definitions) {
            texts.append(definition.definition);
        }
    }
    return texts;
}

// An extra section repeating the main result's definitions says nothing new.
// It happens when the free dictionary's answer names a Wiktionary page first:
// the main result then counts as Wiktionary's and the free dictionary is
// asked again for the very same answer.
std::optional<DictionaryResult> extraSection(const std::optional<DictionaryResult>& extra,
                                             const DictionaryResult& main)
{
    if (!extra || definitionTexts(*extra) == definitionTexts(main)) {
        return std::nullopt;
    }
    return extra;
}

void clearAI(DefinitionTabState& tab)
{
    tab.setAIInsight(std::nullopt);
    tab.setAILoading(false);
    tab.setAIError(std::nullopt);
}
} // namespace

DefinitionTabContentView::DefinitionTabContentView(QSharedPointer<DefinitionTabState> tab,
                                                   MainWindowCallbacks callbacks,
                                                   DictionaryService& dictionary, AIConfigStore& aiConfig,
                                                   AIInsightRoad& aiInsights, const SpeakerFactory& speakers,
                                                   QWidget* parent)
    : QWidget(parent), m_tab(std::move(tab)), m_callbacks(std::move(callbacks)), m_dictionary(dictionary),
      m_aiConfig(aiConfig), m_aiInsights(aiInsights), m_speakers(speakers)
{
    setObjectName(QStringLiteral("definitionTabContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The journal always gets the tab's own word (what the user looked up),
    // even when the header shows the dictionary's headword.
    const QString word = m_tab->word();
    // Each hands the draft on with the tab's word; a host without the hook fails the save.
    auto forward = [word](const std::function<void(const JournalDraft&, JournalAddDone)>& hook) {
        return [word, hook](JournalDraft draft, JournalAddDone done) {
            draft.word = word;
            if (hook) {
                hook(draft, std::move(done));
            } else if (done) {
                done(JournalAddNews{JournalAddResult::notAdded, {}});
            }
        };
    };
    InlineDefinitionView::Callbacks viewCallbacks =
        InlineDefinitionView::Callbacks::savingThrough(forward(m_callbacks.onAddToJournal));
    viewCallbacks.onRetryAI = [this] {
        if (m_tab->result()) {
            fetchAI(m_tab, m_aiInsights);
        }
    };
    m_view = new InlineDefinitionView(m_aiConfig, m_speakers, std::move(viewCallbacks), InlineDefinitionView::Options());
    layout->addWidget(m_view);

    // A completion sets several fields in a row; the view is rebuilt once for all of them.
    connect(m_tab.data(), &DefinitionTabState::changed, this, [this] {
        if (!m_renderQueued) {
            m_renderQueued = true;
            QMetaObject::invokeMethod(this, &DefinitionTabContentView::render, Qt::QueuedConnection);
        }
    });
    connect(&m_aiConfig, &AIConfigStore::hasValidConfigChanged, this, [this](bool valid) {
        if (!valid) {
            clearAI(*m_tab);
        } else if (m_tab->result()) {
            fetchAI(m_tab, m_aiInsights);
        }
    });
    render();
}

void DefinitionTabContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The lookup task belongs to the tab's content coming on screen; a view is
    // built afresh each time its tab is selected.
    if (!m_lookupTaskRan) {
        m_lookupTaskRan = true;
        performLookup(m_tab, m_dictionary, m_aiInsights);
        // AI may have been switched on while another tab was showing (this
        // view did not exist to hear it): a finished tab without an insight,
        // a request or an error asks now. A failed request stays failed
        // until the user retries.
        const DefinitionTabState& tab = *m_tab;
        if (tab.result() && !tab.aiInsight() && !tab.aiLoading() && !tab.aiError() &&
            m_aiInsights.isConfigured()) {
            fetchAI(m_tab, m_aiInsights);
        }
    }
}

bool DefinitionTabContentView::isFromWiktionary(const DictionaryResult& result)
{
    return firstSourceContains(result, QLatin1String("wiktionary"));
}

bool DefinitionTabContentView::isFromFreeDictAPI(const DictionaryResult& result)
{
    return firstSourceContains(result, QLatin1String("dictionaryapi"));
}

void DefinitionTabContentView::render()
{
    m_renderQueued = false;
    const DefinitionTabState& tab = *m_tab;
    InlineDefinitionView::Content content;
    content.word = tab.result() ? tab.result()->word : tab.word();
    content.result = tab.result();
    content.isLoading = tab.isLoading();
    content.errorMessage = tab.error();
    if (tab.result()) {
        const DictionaryResult& main = *tab.result();
        if (!isFromWiktionary(main)) {
            content.wiktionaryResult = extraSection(tab.wiktionaryResult(), main);
        }
        if (!isFromFreeDictAPI(main)) {
            content.freeDictApiResult = extraSection(tab.freeDictApiResult(), main);
        }
    }
    content.aiInsight = tab.aiInsight();
    content.aiLoading = tab.aiLoading();
    content.aiError = tab.aiError();
    m_view->setContent(content);
}

void DefinitionTabContentView::performLookup(const QSharedPointer<DefinitionTabState>& tab,
                                             DictionaryService& dictionary, AIInsightRoad& aiInsights)
{
    if (!tab->isLoading() || tab->result()) {
        return;
    }
    DictionaryService* service = &dictionary;
    AIInsightRoad* insights = &aiInsights;
    dictionary.lookup(tab->word(), true, [tab, service, insights](Decoded<DictionaryResult> outcome) {
        if (!outcome) {
            tab->setResult(std::nullopt);
            tab->setLoading(false);
            tab->setError(outcome.error().message);
            tab->setAILoading(false);
            return;
        }
        tab->setResult(outcome.value());
        tab->setLoading(false);
        tab->setError(std::nullopt);
        if (insights->isConfigured()) {
            fetchAI(tab, *insights);
        } else {
            clearAI(*tab);
        }
        fetchAdditionalSources(tab, *service);
    });
}

void DefinitionTabContentView::fetchAdditionalSources(const QSharedPointer<DefinitionTabState>& tab,
                                                      DictionaryService& dictionary)
{
    const QString word = tab->word().trimmed();
    if (word.isEmpty()) {
        return;
    }
    const std::optional<DictionaryResult>& result = tab->result();
    if (!result || !isFromWiktionary(*result)) {
        dictionary.fetchWiktionary(word, [tab](Decoded<DictionaryResult> outcome) {
            if (outcome) {
                tab->setWiktionaryResult(outcome.value());
            }
        });
    }
    if (!result || !isFromFreeDictAPI(*result)) {
        dictionary.fetchFreeDictionaryAPI(word, [tab](Decoded<DictionaryResult> outcome) {
            if (outcome) {
                tab->setFreeDictApiResult(outcome.value());
            }
        });
    }
}

void DefinitionTabContentView::fetchAI(const QSharedPointer<DefinitionTabState>& tab,
                                       AIInsightRoad& aiInsights)
{
    if (!aiInsights.isConfigured()) {
        clearAI(*tab);
        return;
    }
    if (!tab->result()) {
        return;
    }
    // Cached and requested under the result's word, which may be a base form of the tab's.
    const DictionaryResult& result = *tab->result();
    AIInsightRoad::Listener listener;
    listener.onCached = [tab](const AIWordInsight& insight) {
        tab->setAIInsight(insight);
        tab->setAILoading(false);
        tab->setAIError(std::nullopt);
    };
    listener.onNoKey = [tab] { clearAI(*tab); };
    listener.onRequest = [tab] {
        tab->setAILoading(true);
        tab->setAIInsight(std::nullopt);
        tab->setAIError(std::nullopt);
    };
    listener.onFinished = [tab](const AIResult<AIWordInsight>& outcome) {
        if (!outcome) {
            tab->setAIInsight(std::nullopt);
            tab->setAILoading(false);
            tab->setAIError(outcome.error().errorDescription());
            return;
        }
        tab->setAIInsight(outcome.value());
        tab->setAILoading(false);
        tab->setAIError(std::nullopt);
    };
    // The run holds the tab's state, so answers land there even after this
    // view is gone or the tab was closed.
    aiInsights.run({result.word, AIInsightService::existingDefinitions(result)}, tab.data(),
                   std::move(listener));
}
