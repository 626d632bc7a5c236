#pragma once

#include "models/AIWordInsight.h"
#include "models/DictionaryResult.h"
#include "views/card/AIInsightSection.h"
#include "views/card/DefinitionBuildingBlocks.h"

#include <QObject>
#include <QPointer>

#include <optional>

class AIConfigStore;
class AIInsightRoad;
class ReaderNotice;

// The AI insight of the word a definition view shows, and the AI section
// showing it. The floating card fetches it here, through the insight road;
// the inline view's host fetches it itself and hands its state in. Either
// way the view builds a new section whenever it rebuilds its body, and the
// outcome of adding the insight to the journal outlives those rebuilds.
class CardAIInsight : public QObject
{
    Q_OBJECT

public:
    // The AI settings (the app's store) and the road outlive this object; a
    // view without a road only shows what its host hands in.
    CardAIInsight(AIConfigStore& aiConfig, AddToJournalCallback onAddToJournal, AIInsightRoad* road = nullptr,
                  QObject* parent = nullptr);

    const std::optional<AIWordInsight>& insight() const { return m_insight; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }

    // The state to show, set as a whole; the section shown follows it.
    void setState(const std::optional<AIWordInsight>& insight, bool loading, const std::optional<QString>& error);
    void reset() { setState(std::nullopt, false, std::nullopt); }

    // A road that has AI set up and a key known.
    bool hasConfiguredRoad() const;
    // Another word, or a result found or lost, starts a new run, so that an
    // earlier run's answer is dropped; true when it did.
    bool startRun(const QString& word, bool hasResult);
    // The word's insight from its cache file when it has one, else asked of
    // the configured provider and then cached; without a road, a result or
    // AI set up the state is reset instead.
    void fetch(const QString& word, const std::optional<DictionaryResult>& result);

    // A new section showing the current state and add outcome, for the
    // caller's layout; it is forgotten here when deleted.
    AIInsightSection* makeSection(AIInsightSection::Style style, bool offersRetry);
    // The section shown no longer follows the state: it goes with the body
    // its view is replacing.
    void detachSection() { m_section = nullptr; }

    // An insight or a failure that ends a wait the view showed is told once
    // through the notice (the view's, which outlives its sections), after
    // the view has laid it out: unless the keyboard went to a stop that a
    // reader hears say the same words.
    void tellArrivalsThrough(ReaderNotice* notice) { m_notice = notice; }

signals:
    // The shown section took a new state: its view lays itself out anew.
    void sectionChanged();
    // An insight arrived (fetched, or from the cache): the host makes room for it.
    void insightLoaded();
    // The section's Retry was clicked.
    void retryRequested();
    // The insight's save stands elsewhere than it did, as the journal told it.
    void addChanged(const JournalAddNews& news);

private:
    void addToJournal();
    void tellArrival(const QString& spoken);

    AIConfigStore& m_aiConfig;
    AddToJournalCallback m_onAddToJournal;
    AIInsightRoad* m_road = nullptr;

    QString m_runIdentity;
    quint64 m_run = 0;

    std::optional<AIWordInsight> m_insight;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<JournalAddNews> m_addNews;
    QPointer<AIInsightSection> m_section;
    QPointer<ReaderNotice> m_notice;
};
