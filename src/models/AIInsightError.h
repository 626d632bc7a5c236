#pragma once

#include <QNetworkReply>
#include <QString>

// Why an AI request gave no result. The first four kinds are the services' own
// errors with fixed messages; `transport` carries the network layer's failure
// (no connection, time-out, cancellation) with its own description.
class AIInsightError
{
public:
    enum class Kind { apiError, missingApiKey, invalidResponse, parseError, transport };

    // A provider's own error message, shown unchanged.
    static AIInsightError apiError(const QString& text);
    static AIInsightError missingApiKey();
    static AIInsightError invalidResponse();
    static AIInsightError parseError();
    static AIInsightError transport(QNetworkReply::NetworkError code, const QString& description);

    Kind kind() const { return m_kind; }
    // The carried text of apiError and transport; empty otherwise.
    const QString& text() const { return m_text; }

    // The message the views show: "API key not configured", "Invalid response
    // from AI", "Could not parse AI response", or the carried text.
    QString errorDescription() const;

    bool operator==(const AIInsightError& other) const = default;

private:
    AIInsightError(Kind kind, QString text = QString(),
                   QNetworkReply::NetworkError code = QNetworkReply::NoError);

    Kind m_kind;
    QString m_text;
    QNetworkReply::NetworkError m_networkError;
};
