#pragma once

#include <utility>
#include <variant>

// What an operation completes with: the whole value or its typed error, never
// both and never half-filled. Each domain names its error type (an enum, or a
// kind with the text a user sees), so a caller branches on the kind and never
// on the words of a message.
template <typename T, typename E> class Result
{
public:
    Result(T value) : m_content(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_content(std::in_place_index<1>, std::move(error)) {}

    // The error built from its parts, as E(parts...).
    template <typename... Parts> static Result failure(Parts&&... parts)
    {
        return Result(E(std::forward<Parts>(parts)...));
    }

    bool ok() const { return m_content.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_content); }
    T&& value() && { return std::get<0>(std::move(m_content)); }
    // Only when !ok().
    const E& error() const { return std::get<1>(m_content); }

private:
    std::variant<T, E> m_content;
};
