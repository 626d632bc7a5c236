/*
 * Holds one word tab's lookups: the main dictionary result with its loading flag and error, the AI
 * insight with its own loading flag and error, and two further dictionary results. A tab's content
 * view writes these through the setters and redraws when changed fires. The id and word are fixed
 * at construction; every other field can be replaced at any time.
 */
#pragma once

#include "models/AIWordInsight.h"
#include "models/DictionaryResult.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// What one word tab has fetched so far. The tab's content view fills it in;
// it outlives the view, so switching tabs never repeats a lookup.
class DefinitionTabState : public QObject
{
    Q_OBJECT

public:
    // isLoading seeds the main lookup's flag; the AI flag always starts false.
    DefinitionTabState(const QString& word, bool isLoading, QObject* parent = nullptr);

    const QUuid& id() const { return m_id; }
    const QString& word() const { return m_word; }

    const std::optional<DictionaryResult>& result() const { return m_result; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<AIWordInsight>& aiInsight() const { return m_aiInsight; }
    bool aiLoading() const { return m_aiLoading; }
    const std::optional<QString>& aiError() const { return m_aiError; }
    const std::optional<DictionaryResult>& wiktionaryResult() const { return m_wiktionaryResult; }
    const std::optional<DictionaryResult>& freeDictApiResult() const { return m_freeDictApiResult; }

    void setResult(std::optional<DictionaryResult> result);
    void setLoading(bool loading);
    void setError(std::optional<QString> error);
    void setAIInsight(std::optional<AIWordInsight> insight);
    void setAILoading(bool loading);
    void setAIError(std::optional<QString> error);
    void setWiktionaryResult(std::optional<DictionaryResult> result);
    void setFreeDictApiResult(std::optional<DictionaryResult> result);

signals:
    // Any field changed; views redraw from the getters.
    void changed();

private:
    // Drawn at construction, so tabs are told apart by it rather than by their word.
    const QUuid m_id;
    const QString m_word;
    // Each optional stays empty until its setter stores a value; empty means not fetched yet or
    // cleared.
    std::optional<DictionaryResult> m_result;
    bool m_isLoading;
    std::optional<QString> m_error;
    std::optional<AIWordInsight> m_aiInsight;
    bool m_aiLoading = false;
    std::optional<QString> m_aiError;
    std::optional<DictionaryResult> m_wiktionaryResult;
    std::optional<DictionaryResult> m_freeDictApiResult;
};
