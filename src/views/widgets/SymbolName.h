#pragma once

#include <QString>

#include <cstddef>

// A named symbol from our icon set. Names are written in code only as
// "xmark"_sym literals, so a test can find every name the code uses and check
// that the set has a drawing for it.
struct SymbolName
{
    const char* name;
    QString toString() const { return QString::fromLatin1(name); }
};

constexpr SymbolName operator""_sym(const char* name, std::size_t)
{
    return SymbolName{name};
}
