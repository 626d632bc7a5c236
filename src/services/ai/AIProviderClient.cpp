/*
 * Builds the endpoints and JSON bodies of the two wire families, sends one POST through HttpGet
 * and turns the reply into text or an AIInsightError. sendChatCompletion and sendGemini each
 * choose the endpoint, key header, body and text extractor, then hand them all to send. The reply
 * handler in send decides the outcome from the transport state, the status and the body. The
 * builders and extractors are static and stateless; the instance holds only the network client and
 * the timeout, which is read each time a request is sent.
 */
#include "services/ai/AIProviderClient.h"

#include "utilities/Settings.h"
#include "utilities/JsonWriter.h"
#include "services/network/HttpGet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The path is appended to the base's text, not resolved against it, so a base address that has a
// path of its own keeps it in front of the fixed path.
QUrl joined(const QUrl& base, const QString& path)
{
    return QUrl(base.toString() + path);
}

// The completion runs later from the receiver's event queue, never inside the caller's call, and
// if the receiver is destroyed before then, Qt drops the event, so the completion never runs.
template <typename Completion, typename Value>
void deliverQueued(QObject* receiver, Completion completion, Value value)
{
    QMetaObject::invokeMethod(
        receiver, [completion = std::move(completion), value = std::move(value)]() mutable { completion(value); },
        Qt::QueuedConnection);
}
} // namespace

AIProviderClient::AIProviderClient(const HttpGet& http) : m_http(http) {}

// Settings is read on every call, so a changed base address applies from the next request on.
QUrl AIProviderClient::endpoint(AIProvider provider)
{
    Settings& settings = Settings::shared();
    switch (provider) {
    case AIProvider::openAI:
        return joined(settings.baseUrl(SettingsKeys::openAIBaseURL), QStringLiteral("/v1/chat/completions"));
    case AIProvider::deepSeek:
        return joined(settings.baseUrl(SettingsKeys::deepSeekBaseURL), QStringLiteral("/v1/chat/completions"));
    case AIProvider::gemini:
        return joined(settings.baseUrl(SettingsKeys::geminiBaseURL),
                      QStringLiteral("/v1beta/models/gemini-2.5-flash:generateContent"));
    }
    // Reached only for a value outside the three enumerators.
    return QUrl();
}

QString AIProviderClient::model(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return QStringLiteral("gpt-4o-mini");
    case AIProvider::deepSeek:
        return QStringLiteral("deepseek-chat");
    case AIProvider::gemini:
        return QStringLiteral("gemini-2.5-flash");
    }
    return QString();
}

// The writer streams, so the call order is the document order:
// {"model":m,"messages":[{"role":"system","content":s},{"role":"user","content":prompt}],"max_tokens":n,"temperature":t}.
QByteArray AIProviderClient::chatCompletionBody(const QString& model, const QString& prompt,
                                                const AIRequestParameters& parameters)
{
    JsonWriter w;
    w.beginObject().member("model", model).key("messages").beginArray();
    w.beginObject().member("role", QStringLiteral("system")).member("content", parameters.systemMessage).endObject();
    w.beginObject().member("role", QStringLiteral("user")).member("content", prompt).endObject();
    w.endArray().key("max_tokens").number(parameters.maxTokens).key("temperature").number(parameters.temperature);
    w.endObject();
    return w.data();
}

// This family has no system role, so the lead-in is put in front of the prompt:
// {"contents":[{"parts":[{"text":leadIn+prompt}]}],"generationConfig":{"maxOutputTokens":n,"temperature":t}}.
QByteArray AIProviderClient::geminiBody(const QString& prompt, const AIRequestParameters& parameters)
{
    JsonWriter w;
    w.beginObject().key("contents").beginArray().beginObject().key("parts").beginArray();
    w.beginObject().member("text", parameters.geminiLeadIn + prompt).endObject();
    w.endArray().endObject().endArray();
    w.key("generationConfig")
        .beginObject()
        .key("maxOutputTokens")
        .number(parameters.maxTokens)
        .key("temperature")
        .number(parameters.temperature)
        .endObject();
    w.endObject();
    return w.data();
}

namespace {
// The first element of a non-empty array of objects, or an empty object with ok false.
bool firstObject(const QJsonValue& value, QJsonObject& out)
{
    // Each test guards the next one: first() is reached only on a non-empty array. On failure
    // `out` is left as it was.
    if (!value.isArray() || value.toArray().isEmpty() || !value.toArray().first().isObject()) {
        return false;
    }
    out = value.toArray().first().toObject();
    return true;
}

std::optional<QJsonObject> bodyObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A syntax error and a top level that is an array or a scalar are both treated as no body.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}
} // namespace

std::optional<QString> AIProviderClient::extractChatCompletionText(const QByteArray& body)
{
    const std::optional<QJsonObject> root = bodyObject(body);
    QJsonObject choice;
    // Only the first choice is read; any later choices are ignored.
    if (!root || !firstObject(root->value(QLatin1String("choices")), choice)) {
        return std::nullopt;
    }
    const QJsonValue message = choice.value(QLatin1String("message"));
    // For example {"choices":[{"message":{"content":null}}]} fails here, and send reports it as
    // parseError.
    if (!message.isObject() || !message.toObject().value(QLatin1String("content")).isString()) {
        return std::nullopt;
    }
    return message.toObject().value(QLatin1String("content")).toString();
}

std::optional<QString> AIProviderClient::extractGeminiText(const QByteArray& body)
{
    const std::optional<QJsonObject> root = bodyObject(body);
    QJsonObject candidate;
    // Follows candidates[0].content.parts[0].text, so a reply split over several parts yields only
    // its first part.
    if (!root || !firstObject(root->value(QLatin1String("candidates")), candidate)) {
        return std::nullopt;
    }
    const QJsonValue content = candidate.value(QLatin1String("content"));
    QJsonObject part;
    if (!content.isObject() || !firstObject(content.toObject().value(QLatin1String("parts")), part) ||
        !part.value(QLatin1String("text")).isString()) {
        return std::nullopt;
    }
    return part.value(QLatin1String("text")).toString();
}

std::optional<QString> AIProviderClient::errorMessage(const QByteArray& body)
{
    const std::optional<QJsonObject> root = bodyObject(body);
    if (!root) {
        return std::nullopt;
    }
    // An error given as a plain string, not as an object with a string message, yields nothing,
    // and send falls back to its status handling.
    const QJsonValue error = root->value(QLatin1String("error"));
    if (!error.isObject() || !error.toObject().value(QLatin1String("message")).isString()) {
        return std::nullopt;
    }
    return error.toObject().value(QLatin1String("message")).toString();
}

void AIProviderClient::sendChatCompletion(AIProvider provider, const QString& prompt, const QString& apiKey,
                                          const AIRequestParameters& parameters, TextCompletion completion,
                                          QObject* context)
{
    // Queued rather than called directly, so even this refusal never runs inside the call; without
    // a context, the client itself receives it.
    if (provider == AIProvider::gemini) {
        deliverQueued(context ? context : this, std::move(completion),
                      AIResult<QString>(AIInsightError::invalidResponse()));
        return;
    }
    send(endpoint(provider), "Authorization", QByteArray("Bearer ") + apiKey.toUtf8(),
         chatCompletionBody(model(provider), prompt, parameters), parameters, extractChatCompletionText,
         std::move(completion), context);
}

void AIProviderClient::sendGemini(const QString& prompt, const QString& apiKey, const AIRequestParameters& parameters,
                                  TextCompletion completion, QObject* context)
{
    // This family takes the raw key in its own header, with no "Bearer " prefix.
    send(endpoint(AIProvider::gemini), "x-goog-api-key", apiKey.toUtf8(), geminiBody(prompt, parameters), parameters,
         extractGeminiText, std::move(completion), context);
}

void AIProviderClient::send(const QUrl& url, const QByteArray& keyHeader, const QByteArray& keyValue,
                            const QByteArray& body, const AIRequestParameters& parameters,
                            std::function<std::optional<QString>(const QByteArray&)> extract,
                            TextCompletion completion, QObject* context)
{
    HttpGet::Options options;
    options.timeoutMs = m_timeoutMs;
    options.maxBodyBytes = maxReplyBytes;
    options.headers = {{"Content-Type", "application/json"}, {keyHeader, keyValue}};
    // Following a redirect to another host would hand it the key in the header.
    options.sameOriginRedirectsOnly = true;
    // The reply handler reads only this flag, so the [=] lambda captures a bool instead of a copy
    // of the whole parameters.
    const bool statusText = parameters.statusTextWhenNoMessage;
    // The context's end abandons the request without a word: the views that
    // ask end it from their destructors.
    m_http.post(
        url, body, options,
        [=](const HttpResponse& response) {
            // The outcomes, in order: no reply gives transport; a reply without a status gives
            // invalidResponse; 200 gives the extracted text, or parseError; any other status gives
            // the body's error message as apiError. Failing that, for example a 503 with an HTML
            // body, the result is apiError "HTTP 503" when the flag is set and invalidResponse
            // when it is not.
            if (response.isTransportError()) {
                completion(AIInsightError::transport(response.transportError, response.transportErrorText));
                return;
            }
            if (!response.isHttp()) {
                completion(AIInsightError::invalidResponse());
                return;
            }
            const int status = *response.status;
            if (status == 200) {
                std::optional<QString> text = extract(response.body);
                if (!text) {
                    completion(AIInsightError::parseError());
                    return;
                }
                completion(AIResult<QString>(*text));
                return;
            }
            if (std::optional<QString> message = errorMessage(response.body)) {
                completion(AIInsightError::apiError(*message));
                return;
            }
            completion(statusText ? AIInsightError::apiError(QStringLiteral("HTTP %1").arg(status))
                                  : AIInsightError::invalidResponse());
        },
        context);
}
