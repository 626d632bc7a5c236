/*
 * Maps each chat provider to its stored text and its display name. fromRawValue reverses rawValue
 * by trying each entry of allCases in turn, so a provider added to the enum must go into the list
 * as well as both switches to be found.
 */
#include "models/AIProvider.h"

namespace AIProviders {

const QList<AIProvider>& allCases()
{
    static const QList<AIProvider> all = {AIProvider::openAI, AIProvider::gemini, AIProvider::deepSeek};
    return all;
}

QString rawValue(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return QStringLiteral("openai");
    case AIProvider::gemini:
        return QStringLiteral("gemini");
    case AIProvider::deepSeek:
        return QStringLiteral("deepseek");
    }
    // Only a value outside the enumerators lands here.
    return QString();
}

std::optional<AIProvider> fromRawValue(const QString& value)
{
    for (AIProvider provider : allCases()) {
        if (rawValue(provider) == value) {
            return provider;
        }
    }
    return std::nullopt;
}

QString displayName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return QStringLiteral("OpenAI (ChatGPT)");
    case AIProvider::gemini:
        return QStringLiteral("Google Gemini");
    case AIProvider::deepSeek:
        return QStringLiteral("DeepSeek");
    }
    return QString();
}

} // namespace AIProviders
