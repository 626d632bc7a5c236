#pragma once

#include <QString>

#include <optional>
#include <utility>

// A whole value or the reason there is none; nothing is ever half-filled.
template <typename T>
class Decoded
{
public:
    Decoded(T value) : m_value(std::move(value)) {}
    static Decoded failure(QString error)
    {
        Decoded d;
        d.m_error = std::move(error);
        return d;
    }
    // A failure that also says where it came from (an error domain and a code
    // within it), for callers that branch on the kind of failure.
    static Decoded failure(QString error, QString domain, int code)
    {
        Decoded d = failure(std::move(error));
        d.m_errorDomain = std::move(domain);
        d.m_errorCode = code;
        return d;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const QString& error() const { return m_error; }
    const QString& errorDomain() const { return m_errorDomain; }
    int errorCode() const { return m_errorCode; }

private:
    Decoded() = default;
    std::optional<T> m_value;
    QString m_error;
    QString m_errorDomain;
    int m_errorCode = 0;
};
