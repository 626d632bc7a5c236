#include "services/ai/KeychainStorage.h"

#include "platform/SecretStore.h"
#include "utilities/ContextGuard.h"

#include <QCoreApplication>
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

} // namespace

// The keyring's jobs, one at a time. Held by the calls under way as well as
// by the storage: the keyring may answer after the storage has gone (at
// quit), and then nothing more is asked of it.
struct KeychainStorage::Queue
{
    explicit Queue(SecretStore& secrets) : store(&secrets) {}
    SecretStore* store;
    std::deque<Job> pending;
    bool running = false;
    int timeLimitMs = KeychainStorage::defaultJobTimeLimitMs;
    // Where the queue's timers live: the storage, so they end with it.
    QObject* context = nullptr;
};

namespace {
using Queue = KeychainStorage::Queue;

void runNext(const std::shared_ptr<Queue>& queue);

// A job under way. Its caller's completion lives in giveUp only until the
// job ends: the time limit's timer outlives the job, and must not keep what
// the completion holds (a word tab's state, say) alive for that long.
struct Running
{
    bool finished = false;
    std::function<void()> giveUp;
};

// Ends the job once: false when it had ended already.
bool endJob(const std::shared_ptr<Queue>& queue, Running& job)
{
    if (job.finished) {
        return false;
    }
    job.finished = true;
    job.giveUp = nullptr;
    queue->running = false;
    // Queued, so a long chain of calls never grows the stack.
    if (queue->context) {
        QTimer::singleShot(0, queue->context, [queue] { runNext(queue); });
    }
    return true;
}

void runNext(const std::shared_ptr<Queue>& queue)
{
    if (queue->running || queue->pending.empty() || !queue->store) {
        return;
    }
    queue->running = true;
    Job job = std::move(queue->pending.front());
    queue->pending.pop_front();
    auto state = std::make_shared<Running>();
    state->giveUp = std::move(job.giveUp);
    // The first of the answer and the time limit ends the job; the other is
    // ignored, and the queue moves on either way.
    const Current current = [state] { return !state->finished; };
    const Finish finish = [queue, state] { return endJob(queue, *state); };
    // A keyring that never answers (a daemon gone without a word, an unlock
    // prompt nobody sees) would otherwise hold every later call for good.
    QTimer::singleShot(queue->timeLimitMs, queue->context, [queue, state] {
        const std::function<void()> giveUp = state->giveUp;
        if (endJob(queue, *state)) {
            // Whatever the keyring still holds of this job is not trusted.
            if (queue->store) {
                queue->store->reconnect();
            }
            if (giveUp) {
                giveUp();
            }
        }
    });
    job.run(finish, current);
}

void enqueue(const std::shared_ptr<Queue>& queue, Job job)
{
    queue->pending.push_back(std::move(job));
    runNext(queue);
}

// Delivers to the caller unless its context object has gone meanwhile.
template <typename Completion, typename... Args>
void deliver(const Completion& completion, const OptionalContextGuard& guard, Args&&... args)
{
    if (!completion || !guard.alive()) {
        return;
    }
    completion(std::forward<Args>(args)...);
}

// A save or a removal: one keyring step whose answer goes to the caller once
// the job has ended in time; false when the job ran out of time first.
using Answer = std::function<void(bool ok)>;
Job answeringJob(KeychainStorage::ResultCompletion completion, QObject* context,
                 std::function<void(const Current& current, Answer answer)> step)
{
    const OptionalContextGuard guard(context);
    Job job;
    job.giveUp = [=] { deliver(completion, guard, false); };
    job.run = [=](Finish finish, Current current) {
        step(current, [=](bool ok) {
            if (finish()) {
                deliver(completion, guard, ok);
            }
        });
    };
    return job;
}

// The keyring's operations, each tried once more on a fresh connection when
// it fails: after the keyring daemon restarted, the connection we hold names
// a session the new daemon never opened, and every call through it fails.
// A job that has run out of time is not tried again: a later job may have
// changed the secret since.
void readSecret(const std::shared_ptr<Queue>& queue, const QString& account, const Current& current,
                SecretStore::ReadCompletion completion)
{
    if (!queue->store) {
        completion(SecretStore::ReadStatus::failed, {});
        return;
    }
    queue->store->read(
        KeychainStorage::service(), account,
        [queue, account, current, completion](SecretStore::ReadStatus status, const QByteArray& data) {
            if (status != SecretStore::ReadStatus::failed || !current() || !queue->store) {
                completion(status, data);
                return;
            }
            queue->store->reconnect();
            queue->store->read(KeychainStorage::service(), account, completion);
        });
}

void writeSecret(const std::shared_ptr<Queue>& queue, const QString& account, const QByteArray& data,
                 const Current& current, SecretStore::WriteCompletion completion)
{
    if (!queue->store) {
        completion(false);
        return;
    }
    queue->store->write(KeychainStorage::service(), account, data,
                        [queue, account, data, current, completion](bool ok) {
                            if (ok || !current() || !queue->store) {
                                completion(ok);
                                return;
                            }
                            queue->store->reconnect();
                            queue->store->write(KeychainStorage::service(), account, data, completion);
                        });
}

void removeSecret(const std::shared_ptr<Queue>& queue, const QString& account, const Current& current,
                  SecretStore::RemoveCompletion completion)
{
    if (!queue->store) {
        completion(false);
        return;
    }
    queue->store->remove(KeychainStorage::service(), account, [queue, account, current, completion](bool ok) {
        if (ok || !current() || !queue->store) {
            completion(ok);
            return;
        }
        queue->store->reconnect();
        queue->store->remove(KeychainStorage::service(), account, completion);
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
void readKey(const std::shared_ptr<Queue>& queue, const QString& account, const Current& current,
             std::function<void(bool failed, std::optional<QString>)> then)
{
    readSecret(queue, account, current, [then](SecretStore::ReadStatus status, const QByteArray& data) {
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
    const std::shared_ptr<Queue> queue = m_queue;
    const OptionalContextGuard guard(context);
    Job job;
    job.giveUp = [=] { deliver(completion, guard, KeyRead{true, std::nullopt}); };
    job.run = [=](Finish finish, Current current) {
        auto answer = [=](bool failed, std::optional<QString> key) {
            if (!finish()) {
                return;
            }
            if (key) {
                key = usableKey(*key);
            }
            deliver(completion, guard, KeyRead{failed, key});
        };
        readKey(queue, account(provider), current, [=](bool failed, std::optional<QString> key) {
            if (key || failed) {
                answer(failed, key);
                return;
            }
            readKey(queue, legacyAccount(), current, [=](bool legacyFailed, std::optional<QString> legacy) {
                if (!legacy) {
                    // The provider has no key; an older one may be unreadable.
                    answer(legacyFailed, std::nullopt);
                    return;
                }
                writeSecret(queue, account(provider), legacy->toUtf8(), current, [=](bool stored) {
                    if (!stored) {
                        answer(false, legacy);
                        return;
                    }
                    removeSecret(queue, legacyAccount(), current, [=](bool) { answer(false, legacy); });
                });
            });
        });
    };
    enqueue(m_queue, std::move(job));
}

void KeychainStorage::saveAIApiKey(const QString& key, AIProvider provider, ResultCompletion completion,
                                   QObject* context)
{
    const std::shared_ptr<Queue> queue = m_queue;
    enqueue(m_queue, answeringJob(std::move(completion), context, [=](const Current& current, Answer answer) {
                writeSecret(queue, account(provider), key.toUtf8(), current, std::move(answer));
            }));
}

void KeychainStorage::deleteAIApiKey(AIProvider provider, ResultCompletion completion, QObject* context)
{
    const std::shared_ptr<Queue> queue = m_queue;
    enqueue(m_queue, answeringJob(std::move(completion), context, [=](const Current& current, Answer answer) {
                removeSecret(queue, account(provider), current, std::move(answer));
            }));
}

KeychainStorage::KeychainStorage(SecretStore& store, QObject* parent)
    : QObject(parent), m_queue(std::make_shared<Queue>(store))
{
    m_queue->context = this;
}

KeychainStorage::~KeychainStorage()
{
    // Jobs left and answers still to come touch the keyring no more.
    m_queue->store = nullptr;
    m_queue->context = nullptr;
    m_queue->pending.clear();
}

void KeychainStorage::setJobTimeLimitMs(int ms)
{
    m_queue->timeLimitMs = ms;
}
