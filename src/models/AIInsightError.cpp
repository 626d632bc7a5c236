/*
 * Builds the error values an AI request can end with. Each named maker fills the private
 * constructor with its kind, and errorDescription turns that kind into the text the views show:
 * fixed for three kinds, the carried text for the other two.
 */
#include "models/AIInsightError.h"

#include <utility>

AIInsightError::AIInsightError(Kind kind, QString text, QNetworkReply::NetworkError code)
    : m_kind(kind), m_text(std::move(text)), m_networkError(code)
{
}

AIInsightError AIInsightError::apiError(const QString& text)
{
    return AIInsightError(Kind::apiError, text);
}

AIInsightError AIInsightError::missingApiKey()
{
    return AIInsightError(Kind::missingApiKey);
}

AIInsightError AIInsightError::invalidResponse()
{
    return AIInsightError(Kind::invalidResponse);
}

AIInsightError AIInsightError::parseError()
{
    return AIInsightError(Kind::parseError);
}

// Only transport keeps a network error code; every other maker leaves it at NoError.
AIInsightError AIInsightError::transport(QNetworkReply::NetworkError code, const QString& description)
{
    return AIInsightError(Kind::transport, description, code);
}

QString AIInsightError::errorDescription() const
{
    switch (m_kind) {
    case Kind::missingApiKey:
        return QStringLiteral("API key not configured");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from AI");
    case Kind::parseError:
        return QStringLiteral("Could not parse AI response");
    case Kind::apiError:
    case Kind::transport:
        return m_text;
    }
    // Reached only for a kind value outside the enumerators, and falls back to the carried text.
    return m_text;
}
