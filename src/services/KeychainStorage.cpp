#include "services/KeychainStorage.h"

#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <deque>

namespace {

// One keyring operation at a time: each step calls `done` when it has finished.
using Step = std::function<void(std::function<void()> done)>;

std::deque<Step>& pending()
{
    static std::deque<Step> queue;
    return queue;
}

bool running = false;

void runNext()
{
    if (running || pending().empty()) {
        return;
    }
    running = true;
    Step step = std::move(pending().front());
    pending().pop_front();
    step([] {
        running = false;
        // Queued, so a long chain of calls never grows the stack.
        QTimer::singleShot(0, QCoreApplication::instance(), runNext);
    });
}

void enqueue(Step step)
{
    pending().push_back(std::move(step));
    runNext();
}

// Delivers to the caller unless its context object has gone meanwhile.
template <typename Completion, typename... Args>
void deliver(const Completion& completion, bool hadContext, const QPointer<QObject>& context, Args&&... args)
{
    if (!completion || (hadContext && !context)) {
        return;
    }
    completion(std::forward<Args>(args)...);
}

std::optional<QString> decodeUtf8(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(data);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

void readKey(const QString& account, std::function<void(std::optional<QString>)> then)
{
    SecretStore::shared().read(KeychainStorage::service(), account,
                               [then](SecretStore::ReadStatus status, const QByteArray& data) {
                                   if (status != SecretStore::ReadStatus::found) {
                                       then(std::nullopt);
                                       return;
                                   }
                                   then(decodeUtf8(data));
                               });
}

} // namespace

std::optional<QString> KeychainStorage::usableKey(const QString& stored)
{
    const QString trimmed = stored.trimmed();
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    return trimmed;
}

QString KeychainStorage::service()
{
    return QStringLiteral("com.quillomarch");
}

QString KeychainStorage::account(AIProvider provider)
{
    return QStringLiteral("ai_api_key_") + AIProviders::rawValue(provider);
}

QString KeychainStorage::legacyAccount()
{
    return QStringLiteral("ai_api_key");
}

void KeychainStorage::getAIApiKey(AIProvider provider, KeyCompletion completion, QObject* context)
{
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    enqueue([=](std::function<void()> done) {
        auto finish = [=](std::optional<QString> key) {
            done();
            if (key) {
                key = usableKey(*key);
            }
            deliver(completion, hadContext, guard, key);
        };
        readKey(account(provider), [=](std::optional<QString> key) {
            if (key) {
                finish(key);
                return;
            }
            readKey(legacyAccount(), [=](std::optional<QString> legacy) {
                if (!legacy) {
                    finish(std::nullopt);
                    return;
                }
                SecretStore::shared().write(service(), account(provider), legacy->toUtf8(), [=](bool stored) {
                    if (!stored) {
                        finish(legacy);
                        return;
                    }
                    SecretStore::shared().remove(service(), legacyAccount(), [=](bool) { finish(legacy); });
                });
            });
        });
    });
}

void KeychainStorage::saveAIApiKey(const QString& key, AIProvider provider, ResultCompletion completion,
                                   QObject* context)
{
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    enqueue([=](std::function<void()> done) {
        SecretStore::shared().write(service(), account(provider), key.toUtf8(), [=](bool ok) {
            done();
            deliver(completion, hadContext, guard, ok);
        });
    });
}

void KeychainStorage::deleteAIApiKey(AIProvider provider, ResultCompletion completion, QObject* context)
{
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    enqueue([=](std::function<void()> done) {
        SecretStore::shared().remove(service(), account(provider), [=](bool ok) {
            done();
            deliver(completion, hadContext, guard, ok);
        });
    });
}
