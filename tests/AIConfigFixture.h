#pragma once

#include "AIServicesRig.h"
#include "FakeSecretStore.h"
#include "LoopbackHttpServer.h"

#include "utilities/Settings.h"

#include <QtTest>

#include <memory>

// AI set up the way a user does it: OpenAI chosen, a key in the (fake)
// keyring, requests going to the loopback server; the views under test are
// handed its services (config, insights, recommendations).
class AIConfigFixture
{
public:
    AIConfigFixture()
    {
        Settings::shared().setValue(SettingsKeys::openAIBaseURL, server.baseUrl().toString());
        AIConfigStore& config = ai.config;
        for (AIProvider provider : {AIProvider::deepSeek, AIProvider::openAI}) {
            config.setProvider(provider);
            // Shared with the completion, which may come after a failed wait.
            auto stored = std::make_shared<bool>(false);
            config.setApiKey(QStringLiteral("sk-test"), [stored](bool ok) { *stored = ok; });
            QTRY_VERIFY_WITH_TIMEOUT(*stored, 30000);
        }
    }
    ~AIConfigFixture() { setEnabled(false); }

    void setEnabled(bool enabled)
    {
        ai.config.setEnabled(enabled);
        QTRY_COMPARE(ai.config.hasValidConfig(), enabled);
    }

    static QByteArray chatReply(const QString& content)
    {
        QJsonObject message{{"role", "assistant"}, {"content", content}};
        return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}}}}}).toJson();
    }

    static QByteArray runReply()
    {
        return chatReply(QStringLiteral("Part of speech: verb\nExplanation: To move quickly on foot.\n"
                                        "Example sentence: She runs every morning.\nSynonyms: sprint, jog, dash\n"
                                        "Antonyms: walk, crawl"));
    }

    // A reply long enough to make a card grow well past its compact size.
    static QByteArray longRunReply()
    {
        return chatReply(QStringLiteral(
            "Part of speech: verb\nExplanation: To move swiftly on foot so that both feet leave the "
            "ground at each stride, faster than walking; also said of machines, rivers and roads.\n"
            "Example sentence: She runs along the river every morning before work.\n"
            "Synonyms: sprint, jog, dash, race\nAntonyms: walk, crawl"));
    }

    FakeSecretStore keyring;
    LoopbackHttpServer server;
    // After the keyring: the store reads keys from it.
    AIServicesRig ai;
};
