#pragma once

#include "models/AIInsightError.h"

#include <optional>
#include <utility>

// What an AI request completes with: the whole value or the error, never both.
template <typename T>
class AIResult
{
public:
    AIResult(T value) : m_value(std::move(value)) {}
    AIResult(AIInsightError error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    // Only meaningful when !ok().
    const AIInsightError& error() const { return *m_error; }

private:
    std::optional<T> m_value;
    std::optional<AIInsightError> m_error;
};
