#pragma once

#include "models/DictionaryResult.h"
#include "shell/DefinitionTabState.h"
#include "shell/ShellHooks.h"

#include <QSharedPointer>
#include <QWidget>

class AIConfigStore;
class AIInsightRoad;
class DictionaryService;
class InlineDefinitionView;
class SpeakerFactory;

// The content of one word tab: looks the word up the first time the tab is
// shown, then fetches the AI insight and the Wiktionary and free dictionary
// answers, and shows all of it through one InlineDefinitionView. Everything
// fetched goes into the tab's DefinitionTabState, which outlives this view:
// late answers land there even after the tab was left or closed, and showing
// the tab again redraws from it without new requests.
class DefinitionTabContentView : public QWidget
{
    Q_OBJECT

public:
    DefinitionTabContentView(QSharedPointer<DefinitionTabState> tab, MainWindowCallbacks callbacks,
                             DictionaryService& dictionary, AIConfigStore& aiConfig,
                             AIInsightRoad& aiInsights, const SpeakerFactory& speakers,
                             QWidget* parent = nullptr);

    InlineDefinitionView* inlineView() const { return m_view; }

    // Whether a result came from a source, by its first source address.
    static bool isFromWiktionary(const DictionaryResult& result);
    static bool isFromFreeDictAPI(const DictionaryResult& result);

    // The lookup road of a tab still loading; a found or failed tab is final.
    static void performLookup(const QSharedPointer<DefinitionTabState>& tab, DictionaryService& dictionary,
                              AIInsightRoad& aiInsights);
    // The sources that did not give the main result, each asked with the word as typed.
    static void fetchAdditionalSources(const QSharedPointer<DefinitionTabState>& tab,
                                       DictionaryService& dictionary);
    // Cache, key, provider: fills the tab's AI fields.
    static void fetchAI(const QSharedPointer<DefinitionTabState>& tab, AIInsightRoad& aiInsights);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    QSharedPointer<DefinitionTabState> m_tab;
    MainWindowCallbacks m_callbacks;
    DictionaryService& m_dictionary;
    AIConfigStore& m_aiConfig;
    AIInsightRoad& m_aiInsights;
    const SpeakerFactory& m_speakers;
    InlineDefinitionView* m_view = nullptr;
    bool m_lookupTaskRan = false;
    bool m_renderQueued = false;
};
