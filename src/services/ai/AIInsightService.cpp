#include "services/ai/AIInsightService.h"

#include "services/ai/AIProviderClient.h"
#include "utilities/TextTrim.h"

#include <QMetaObject>

AIInsightService::AIInsightService(AIProviderClient& client, QObject* parent)
    : QObject(parent), m_client(client)
{
}

QString AIInsightService::systemMessage()
{
    return QStringLiteral("You are a concise vocabulary assistant. Reply only with the requested format, no preamble.");
}

const AIRequestParameters& AIInsightService::parameters()
{
    static const AIRequestParameters insight = [] {
        AIRequestParameters p;
        p.maxTokens = 200;
        p.temperature = 0.3;
        p.systemMessage = systemMessage();
        p.geminiLeadIn = systemMessage() + QStringLiteral("\n\n");
        p.statusTextWhenNoMessage = true;
        return p;
    }();
    return insight;
}

QString AIInsightService::buildPrompt(const QString& word, const QString& context)
{
    QString prompt = QStringLiteral("You are a vocabulary assistant. For the word \"") + word +
                     QStringLiteral("\", provide:\n");
    prompt += QStringLiteral(
        "\n"
        "1. PART OF SPEECH: One word — noun, verb, adjective, adverb, preposition, conjunction, interjection, or "
        "pronoun. Use lowercase.\n"
        "2. EXPLANATION: One easy-to-understand sentence that defines the word. Write it as a direct definition "
        "(e.g. \"To find out what is wrong...\" or \"A brief moment...\")—do NOT start with \"[word] means\" or "
        "\"To [word] means\".\n"
        "3. EXAMPLE SENTENCE: One short example sentence that uses the word naturally in context, so the user can "
        "see how it is used.\n"
        "4. SYNONYMS: A comma-separated list of 3-5 common synonyms.\n"
        "5. ANTONYMS: A comma-separated list of 2-4 common antonyms.\n"
        "\n"
        "Format your response exactly like this:\n"
        "Part of speech: [noun/verb/adjective/etc]\n"
        "Explanation: [your one-sentence explanation]\n"
        "Example sentence: [one sentence using the word in context]\n"
        "Synonyms: [word1, word2, word3]\n"
        "Antonyms: [word1, word2]\n"
        "\n");
    if (!context.isEmpty()) {
        prompt += QStringLiteral("Dictionary definition for context: ") + context;
    }
    return prompt;
}

QStringList AIInsightService::existingDefinitions(const DictionaryResult& result)
{
    QStringList definitions;
    for (const Meaning& meaning : result.meanings) {
        for (const Definition& definition : meaning.definitions) {
            definitions << definition.definition;
        }
    }
    return definitions;
}

QString AIInsightService::promptContext(const QStringList& existingDefinitions)
{
    return existingDefinitions.mid(0, 2).join(QLatin1Char(' '));
}

AIResult<AIWordInsight> AIInsightService::parseFormattedResponse(const QString& text, const QString& word)
{
    enum class Target { partOfSpeech, explanation, example, synonyms, antonyms };
    static const std::pair<QLatin1String, Target> labels[] = {
        {QLatin1String("part of speech:"), Target::partOfSpeech},
        {QLatin1String("explanation:"), Target::explanation},
        {QLatin1String("in plain terms:"), Target::explanation},
        {QLatin1String("example sentence:"), Target::example},
        {QLatin1String("example:"), Target::example},
        {QLatin1String("synonyms:"), Target::synonyms},
        {QLatin1String("antonyms:"), Target::antonyms},
    };
    auto splitList = [](const QString& value) {
        QStringList items;
        for (const QString& piece : value.split(QLatin1Char(','))) {
            const QString item = TextTrim::spacesAndTabs(piece);
            if (!item.isEmpty()) {
                items << item;
            }
        }
        return items;
    };

    AIWordInsight insight;
    std::optional<QString> explanation;
    std::optional<QString> firstUnlabelled;
    for (const QString& piece : TextTrim::splitLines(text)) {
        const QString line = TextTrim::spacesAndTabs(piece);
        if (line.isEmpty()) {
            continue;
        }
        bool labelled = false;
        for (const auto& [label, target] : labels) {
            if (!line.startsWith(label, Qt::CaseInsensitive)) {
                continue;
            }
            labelled = true;
            const QString value = TextTrim::spacesAndTabs(line.mid(label.size()));
            switch (target) {
            case Target::partOfSpeech:
                insight.partOfSpeech = value;
                break;
            case Target::explanation:
                explanation = value;
                break;
            case Target::example:
                insight.exampleSentence = value;
                break;
            case Target::synonyms:
                insight.synonyms = splitList(value);
                break;
            case Target::antonyms:
                insight.antonyms = splitList(value);
                break;
            }
            break;
        }
        if (!labelled && !firstUnlabelled) {
            firstUnlabelled = line;
        }
    }

    QString plain = explanation ? *explanation : firstUnlabelled.value_or(QString());
    const QString w = word.toLower();
    const QString leadIns[] = {QStringLiteral("to ") + w + QStringLiteral(" means "), w + QStringLiteral(" means "),
                               QStringLiteral("to ") + w + QStringLiteral(" is "), w + QStringLiteral(" is ")};
    for (const QString& leadIn : leadIns) {
        if (plain.startsWith(leadIn, Qt::CaseInsensitive)) {
            plain.remove(0, leadIn.size());
            if (!plain.isEmpty() && plain.at(0).isLower()) {
                plain[0] = plain.at(0).toUpper();
            }
            break;
        }
    }
    if (plain.isEmpty()) {
        return AIInsightError::parseError();
    }
    insight.plainExplanation = plain;
    return insight;
}

void AIInsightService::deliverParsed(const AIResult<QString>& reply, const QString& word,
                                     const InsightCompletion& completion)
{
    if (!reply.ok()) {
        completion(reply.error());
        return;
    }
    AIResult<AIWordInsight> parsed = parseFormattedResponse(reply.value(), word);
    if (parsed.ok() && !parsed.value().isWithinLimits()) {
        completion(AIInsightError::invalidResponse());
        return;
    }
    completion(std::move(parsed));
}

void AIInsightService::fetchInsight(const QString& word, const QStringList& existingDefinitions, AIProvider provider,
                                    const QString& apiKey, InsightCompletion completion, QObject* context)
{
    if (apiKey.isEmpty()) {
        QMetaObject::invokeMethod(
            context ? context : this,
            [completion] { completion(AIResult<AIWordInsight>(AIInsightError::missingApiKey())); },
            Qt::QueuedConnection);
        return;
    }
    const QString prompt = buildPrompt(word, promptContext(existingDefinitions));
    if (provider == AIProvider::gemini) {
        fetchFromGemini(prompt, apiKey, word, std::move(completion), context);
    } else {
        fetchFromOpenAICompatible(prompt, apiKey, word, provider, std::move(completion), context);
    }
}

void AIInsightService::fetchFromGemini(const QString& prompt, const QString& apiKey, const QString& word,
                                       InsightCompletion completion, QObject* context)
{
    m_client.sendGemini(
        prompt, apiKey, parameters(),
        [word, completion](const AIResult<QString>& reply) { deliverParsed(reply, word, completion); },
        context);
}

void AIInsightService::fetchFromOpenAICompatible(const QString& prompt, const QString& apiKey, const QString& word,
                                                 AIProvider provider, InsightCompletion completion, QObject* context)
{
    m_client.sendChatCompletion(
        provider, prompt, apiKey, parameters(),
        [word, completion](const AIResult<QString>& reply) { deliverParsed(reply, word, completion); },
        context);
}
