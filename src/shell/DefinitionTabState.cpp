/*
 * Constructor and setters of one word tab's lookup state. The id is drawn fresh for each tab and
 * never changes. Every setter replaces its one field and emits changed on each call, even when the
 * new value equals the old one, so views redraw from the getters whatever was set.
 */
#include "shell/DefinitionTabState.h"

DefinitionTabState::DefinitionTabState(const QString& word, bool isLoading, QObject* parent)
    : QObject(parent), m_id(QUuid::createUuid()), m_word(word), m_isLoading(isLoading)
{
}

void DefinitionTabState::setResult(std::optional<DictionaryResult> result)
{
    // Taken by value and moved in, so a caller passing a temporary result pays for no extra copy.
    m_result = std::move(result);
    emit changed();
}

void DefinitionTabState::setLoading(bool loading)
{
    m_isLoading = loading;
    emit changed();
}

void DefinitionTabState::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    emit changed();
}

void DefinitionTabState::setAIInsight(std::optional<AIWordInsight> insight)
{
    m_aiInsight = std::move(insight);
    emit changed();
}

void DefinitionTabState::setAILoading(bool loading)
{
    m_aiLoading = loading;
    emit changed();
}

void DefinitionTabState::setAIError(std::optional<QString> error)
{
    m_aiError = std::move(error);
    emit changed();
}

void DefinitionTabState::setWiktionaryResult(std::optional<DictionaryResult> result)
{
    m_wiktionaryResult = std::move(result);
    emit changed();
}

void DefinitionTabState::setFreeDictApiResult(std::optional<DictionaryResult> result)
{
    m_freeDictApiResult = std::move(result);
    emit changed();
}
