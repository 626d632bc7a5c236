#pragma once

#include "models/AIWordInsight.h"
#include "views/card/AddToJournalButton.h"

#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;
class AIConfigStore;

// The "AI Insights" block under a word's definitions: a loading row, the
// insight (explanation, example, synonyms, antonyms, provider), or a failure
// message with Retry. It fetches and stores nothing; its view feeds it.
class AIInsightSection : public QWidget
{
    Q_OBJECT

public:
    enum class Style { card, inlineView };

    // The provider line names the AI settings' provider (the app's store).
    AIInsightSection(AIConfigStore& aiConfig, Style style, bool offersAdd, bool offersRetry,
                     QWidget* parent = nullptr);

    // The block showing the state is made anew; the keyboard on the old one
    // moves to the new one first (see KeyboardPlace).
    void setState(const std::optional<AIWordInsight>& insight, bool loading, const std::optional<QString>& error);
    void setAddOutcome(std::optional<JournalAddResult> outcome);
    // What a reader hears of an insight's explanation.
    static QString spokenExplanation(const AIWordInsight& insight);

signals:
    void addRequested();
    void retryRequested();

private:
    void rebuild();
    QWidget* makeLoadingRow();
    QWidget* makeInsightBlock(const AIWordInsight& insight);
    QWidget* makeErrorBlock(const QString& message);
    // Each text of the section is a stop of the keyboard (see ReadableBlock),
    // in the card and in the inline view alike.
    static constexpr bool keyboardReadable() { return true; }

    AIConfigStore& m_aiConfig;
    Style m_style;
    bool m_offersAdd;
    bool m_offersRetry;
    std::optional<AIWordInsight> m_insight;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<JournalAddResult> m_addOutcome;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_state = nullptr;
    AddToJournalButton* m_addButton = nullptr;
    QLabel* m_providerTitle = nullptr;
};
