#pragma once

#include <QList>
#include <QString>

#include <optional>

// The chat providers the user can bring their own key for. The stored values
// are what the settings file and the keyring account names hold, so they never
// change; the order is the order the preferences list them in.
enum class AIProvider { openAI, gemini, deepSeek };

namespace AIProviders {
const QList<AIProvider>& allCases();
// "openai", "gemini", "deepseek".
QString rawValue(AIProvider provider);
// Exact, case-sensitive match of a stored value; anything else is no provider.
std::optional<AIProvider> fromRawValue(const QString& value);
// "OpenAI (ChatGPT)", "Google Gemini", "DeepSeek".
QString displayName(AIProvider provider);
} // namespace AIProviders
