#pragma once

#include "models/AIInsightError.h"
#include "utilities/Result.h"

// What an AI request completes with: the whole value or the error, never both.
template <typename T> using AIResult = Result<T, AIInsightError>;
