#pragma once

#include "models/AIProvider.h"
#include "models/AIResult.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class HttpGet;

// What differs between the two AI services on the wire.
struct AIRequestParameters
{
    int maxTokens = 0;
    double temperature = 0;
    // The system message of the chat-completions family.
    QString systemMessage;
    // Put in front of the prompt in the Gemini family, which gets no system message.
    QString geminiLeadIn;
    // A status other than 200 whose body carries no error message: the insight
    // service reports "HTTP <status>", the recommendation service invalidResponse.
    bool statusTextWhenNoMessage = false;
};

// The two wire families both AI services speak: chat completions (OpenAI,
// DeepSeek) and Gemini generate-content. It sends one request and hands back
// the reply's text; each service parses that text itself. Main thread only;
// completions arrive later on the main thread, never inside the call. The key
// travels only in its header, never in the address, and is never logged.
class AIProviderClient : public QObject
{
    Q_OBJECT

public:
    using TextCompletion = std::function<void(AIResult<QString> replyText)>;

    // Sends through the app's network client, which outlives it.
    explicit AIProviderClient(const HttpGet& http);

    // `gemini` sends nothing and fails with invalidResponse. With a context,
    // the request is abandoned and nothing delivered once the context is gone.
    void sendChatCompletion(AIProvider provider, const QString& prompt, const QString& apiKey,
                            const AIRequestParameters& parameters, TextCompletion completion,
                            QObject* context = nullptr);
    void sendGemini(const QString& prompt, const QString& apiKey, const AIRequestParameters& parameters,
                    TextCompletion completion, QObject* context = nullptr);

    // A reply of a few hundred tokens is a few kilobytes; this is far past any.
    static constexpr qint64 maxReplyBytes = 256 * 1024;

    // The total time one request may take (30 s); tests shorten it.
    static constexpr int defaultTimeoutMs = 30000;
    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }

    // The provider's endpoint: its base-address setting plus the fixed path.
    static QUrl endpoint(AIProvider provider);
    static QString model(AIProvider provider);

    static QByteArray chatCompletionBody(const QString& model, const QString& prompt,
                                         const AIRequestParameters& parameters);
    static QByteArray geminiBody(const QString& prompt, const AIRequestParameters& parameters);
    // The first choice's message content / first candidate's first part's text.
    static std::optional<QString> extractChatCompletionText(const QByteArray& body);
    static std::optional<QString> extractGeminiText(const QByteArray& body);
    // The text of {"error":{"message":...}}, when the body is that.
    static std::optional<QString> errorMessage(const QByteArray& body);

private:
    void send(const QUrl& url, const QByteArray& keyHeader, const QByteArray& keyValue, const QByteArray& body,
              const AIRequestParameters& parameters,
              std::function<std::optional<QString>(const QByteArray&)> extract, TextCompletion completion,
              QObject* context);

    const HttpGet& m_http;
    int m_timeoutMs = defaultTimeoutMs;
};
