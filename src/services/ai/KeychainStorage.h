#pragma once

#include "models/AIProvider.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SecretStore;

// The per-provider API keys, one secret each in the desktop keyring (service
// "com.quillomarch", account "ai_api_key_" + the provider's stored value).
// Keys never go to the settings or any other file, and nothing here logs.
//
// The keyring answers over D-Bus, so every call completes later on the main
// thread (never inside the call). Calls run one at a time in the order they
// were made, so a read that moves the older single key never races another.
// A completion with a context object is dropped when the context is gone.
//
// A keyring can go away under us (its daemon restarted, its collection locked
// behind a prompt nobody answers): each call has a time limit, after which it
// fails and the next one runs, and an operation that fails is tried once more
// on a fresh connection to the keyring, so the app never needs a restart to
// reach it again.
//
// The app has one (AppServices), over the desktop's keyring; each holds its
// own queue of calls.
class KeychainStorage : public QObject
{
    Q_OBJECT

public:
    // The secret store outlives this object.
    explicit KeychainStorage(SecretStore& store, QObject* parent = nullptr);
    ~KeychainStorage() override;

    using KeyCompletion = std::function<void(std::optional<QString> key)>;
    struct KeyRead
    {
        // The keyring could not be read (or did not answer in time): the
        // provider may well have a key.
        bool failed = false;
        std::optional<QString> key;
    };
    using KeyReadCompletion = std::function<void(const KeyRead& read)>;
    using ResultCompletion = std::function<void(bool ok)>;

    static QString service();
    static QString account(AIProvider provider);
    // The account of the single key that older versions kept for every provider.
    static QString legacyAccount();

    // The provider's key, white space trimmed from both ends, or none. A key
    // with a control character inside (put there by another program: ours
    // refuses to store one) counts as none, since it would travel as more
    // than one header line. When
    // the provider has none but the older single key exists, that key is
    // moved to the provider (the older one is removed only once the move
    // stored it) and returned. A secret that is not UTF-8 counts as none.
    void getAIApiKey(AIProvider provider, KeyCompletion completion, QObject* context = nullptr);
    // The same, telling a failed read from a missing key.
    void readAIApiKey(AIProvider provider, KeyReadCompletion completion, QObject* context = nullptr);
    // The key as it may be used: white space (line breaks too) trimmed from
    // both ends; none when a control character is left inside.
    static std::optional<QString> usableKey(const QString& stored);

    // Replaces the provider's key with `key` as given (callers clean it).
    void saveAIApiKey(const QString& key, AIProvider provider, ResultCompletion completion = {},
                      QObject* context = nullptr);
    // Removes the provider's key; a missing key counts as removed.
    void deleteAIApiKey(AIProvider provider, ResultCompletion completion = {}, QObject* context = nullptr);

    // How long one call may wait for the keyring. Long enough for a person to
    // answer an unlock prompt; tests shorten it.
    static constexpr int defaultJobTimeLimitMs = 30000;
    void setJobTimeLimitMs(int ms);

    struct Queue;

private:
    std::shared_ptr<Queue> m_queue;
};
