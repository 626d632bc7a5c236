#include "services/KeychainStorage.h"

#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <deque>
#include <memory>

namespace {

// One keyring operation at a time: each job calls `finish` when it has
// finished, and learns from its answer whether it still counts; `current`
// tells, without finishing, whether the job has not yet run out of time.
using Finish = std::function<bool()>;
using Current = std::function<bool()>;
struct Job
{
    std::function<void(Finish finish, Current current)> run;
    // Tells the caller the job failed; run when the time limit passes first.
    std::function<void()> giveUp;
};

std::deque<Job>& pending()
{
    static std::deque<Job> queue;
    return queue;
}

bool running = false;
int timeLimitMs = KeychainStorage::defaultJobTimeLimitMs;

void runNext();

// A job under way. Its caller's completion lives in giveUp only until the
// job ends: the time limit's timer outlives the job, and must not keep what
// the completion holds (a word tab's state, say) alive for that long.
struct Running
{
    bool finished = false;
    std::function<void()> giveUp;
};

// Ends the job once: false when it had ended already.
bool endJob(Running& job)
{
    if (job.finished) {
        return false;
    }
    job.finished = true;
    job.giveUp = nullptr;
    running = false;
    // Queued, so a long chain of calls never grows the stack.
    QTimer::singleShot(0, QCoreApplication::instance(), runNext);
    return true;
}

void runNext()
{
    if (running || pending().empty()) {
        return;
    }
    running = true;
    Job job = std::move(pending().front());
    pending().pop_front();
    auto state = std::make_shared<Running>();
    state->giveUp = std::move(job.giveUp);
    // The first of the answer and the time limit ends the job; the other is
    // ignored, and the queue moves on either way.
    const Current current = [state] { return !state->finished; };
    const Finish finish = [state] { return endJob(*state); };
    // A keyring that never answers (a daemon gone without a word, an unlock
    // prompt nobody sees) would otherwise hold every later call for good.
    QTimer::singleShot(timeLimitMs, QCoreApplication::instance(), [state] {
        const std::function<void()> giveUp = state->giveUp;
        if (endJob(*state)) {
            // Whatever the keyring still holds of this job is not trusted.
            SecretStore::shared().reconnect();
            if (giveUp) {
                giveUp();
            }
        }
    });
    job.run(finish, current);
}

void enqueue(Job job)
{
    pending().push_back(std::move(job));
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

// The keyring's operations, each tried once more on a fresh connection when
// it fails: after the keyring daemon restarted, the connection we hold names
// a session the new daemon never opened, and every call through it fails.
// A job that has run out of time is not tried again: a later job may have
// changed the secret since.
void readSecret(const QString& account, const Current& current, SecretStore::ReadCompletion completion)
{
    SecretStore::shared().read(
        KeychainStorage::service(), account,
        [account, current, completion](SecretStore::ReadStatus status, const QByteArray& data) {
            if (status != SecretStore::ReadStatus::failed || !current()) {
                completion(status, data);
                return;
            }
            SecretStore::shared().reconnect();
            SecretStore::shared().read(KeychainStorage::service(), account, completion);
        });
}

void writeSecret(const QString& account, const QByteArray& data, const Current& current,
                 SecretStore::WriteCompletion completion)
{
    SecretStore::shared().write(KeychainStorage::service(), account, data,
                                [account, data, current, completion](bool ok) {
                                    if (ok || !current()) {
                                        completion(ok);
                                        return;
                                    }
                                    SecretStore::shared().reconnect();
                                    SecretStore::shared().write(KeychainStorage::service(), account, data,
                                                                completion);
                                });
}

void removeSecret(const QString& account, const Current& current, SecretStore::RemoveCompletion completion)
{
    SecretStore::shared().remove(KeychainStorage::service(), account, [account, current, completion](bool ok) {
        if (ok || !current()) {
            completion(ok);
            return;
        }
        SecretStore::shared().reconnect();
        SecretStore::shared().remove(KeychainStorage::service(), account, completion);
    });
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

// The secret as text: none when there is none or it is not UTF-8; failed
// when the keyring could not be read.
void readKey(const QString& account, const Current& current,
             std::function<void(bool failed, std::optional<QString>)> then)
{
    readSecret(account, current, [then](SecretStore::ReadStatus status, const QByteArray& data) {
        if (status != SecretStore::ReadStatus::found) {
            then(status == SecretStore::ReadStatus::failed, std::nullopt);
            return;
        }
        then(false, decodeUtf8(data));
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
    readAIApiKey(
        provider,
        [completion](const KeyRead& read) {
            if (completion) {
                completion(read.key);
            }
        },
        context);
}

void KeychainStorage::readAIApiKey(AIProvider provider, KeyReadCompletion completion, QObject* context)
{
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    Job job;
    job.giveUp = [=] { deliver(completion, hadContext, guard, KeyRead{true, std::nullopt}); };
    job.run = [=](Finish finish, Current current) {
        auto answer = [=](bool failed, std::optional<QString> key) {
            if (!finish()) {
                return;
            }
            if (key) {
                key = usableKey(*key);
            }
            deliver(completion, hadContext, guard, KeyRead{failed, key});
        };
        readKey(account(provider), current, [=](bool failed, std::optional<QString> key) {
            if (key || failed) {
                answer(failed, key);
                return;
            }
            readKey(legacyAccount(), current, [=](bool legacyFailed, std::optional<QString> legacy) {
                if (!legacy) {
                    // The provider has no key; an older one may be unreadable.
                    answer(legacyFailed, std::nullopt);
                    return;
                }
                writeSecret(account(provider), legacy->toUtf8(), current, [=](bool stored) {
                    if (!stored) {
                        answer(false, legacy);
                        return;
                    }
                    removeSecret(legacyAccount(), current, [=](bool) { answer(false, legacy); });
                });
            });
        });
    };
    enqueue(std::move(job));
}

void KeychainStorage::saveAIApiKey(const QString& key, AIProvider provider, ResultCompletion completion,
                                   QObject* context)
{
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    Job job;
    job.giveUp = [=] { deliver(completion, hadContext, guard, false); };
    job.run = [=](Finish finish, Current current) {
        writeSecret(account(provider), key.toUtf8(), current, [=](bool ok) {
            if (finish()) {
                deliver(completion, hadContext, guard, ok);
            }
        });
    };
    enqueue(std::move(job));
}

void KeychainStorage::deleteAIApiKey(AIProvider provider, ResultCompletion completion, QObject* context)
{
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    Job job;
    job.giveUp = [=] { deliver(completion, hadContext, guard, false); };
    job.run = [=](Finish finish, Current current) {
        removeSecret(account(provider), current, [=](bool ok) {
            if (finish()) {
                deliver(completion, hadContext, guard, ok);
            }
        });
    };
    enqueue(std::move(job));
}

void KeychainStorage::setJobTimeLimitMs(int ms)
{
    timeLimitMs = ms;
}
