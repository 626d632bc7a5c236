#pragma once

#include "utilities/Result.h"

#include <QString>

#include <utility>

// Why a value could not be read or looked up: the text shown, and where it
// came from (an error domain and a code within it) for callers that branch on
// the kind of failure.
struct DecodeError
{
    explicit DecodeError(QString text, QString errorDomain = QString(), int errorCode = 0)
        : message(std::move(text)), domain(std::move(errorDomain)), code(errorCode)
    {
    }

    QString message;
    QString domain;
    int code = 0;
};

// A whole value or the reason there is none.
template <typename T> using Decoded = Result<T, DecodeError>;

// The failure's text, empty for a value: for messages that are built either way.
template <typename T> QString failureText(const Decoded<T>& outcome)
{
    return outcome.ok() ? QString() : outcome.error().message;
}
