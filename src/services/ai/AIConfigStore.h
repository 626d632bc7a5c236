#pragma once

#include "models/AIProvider.h"
#include "services/ai/AIInsightSteps.h"
#include "services/ai/AISwitch.h"
#include "services/ai/KeychainStorage.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// Whether AI is switched on, which provider is chosen and whether that
// provider has a key: what every AI entry point checks before it asks
// anything. Main thread only.
//
// hasValidConfig() is read on every redraw, so it never waits on the keyring:
// whether each provider has a key is kept here, asked of the keyring when AI
// is switched on (at start too) and when the provider changes, and set by
// setApiKey/clearApiKey. Until the keyring has answered, it is false; the
// answer then emits changed() like any other change.
//
// The main window's capsule sees it as an AISwitch, the insight road as the
// provider and its key (AIProviderKeys).
class AIConfigStore : public AISwitch, public AIProviderKeys
{
    Q_OBJECT

public:
    // Reads the two settings once (nothing is written back). The app makes
    // one (AppServices); tests make their own to start from given settings.
    // The keys are kept in `keychain`, which outlives the store.
    explicit AIConfigStore(KeychainStorage& keychain, QObject* parent = nullptr);

    // Where the providers' keys are kept.
    KeychainStorage& keychain() const { return m_keychain; }

    bool isEnabled() const override { return m_enabled; }
    // Saved at once on every assignment.
    void setEnabled(bool enabled) override;
    AIProvider provider() const override { return m_provider; }
    // Saved at once; the provider's own key (or none) applies from now on.
    void setProvider(AIProvider provider);

    // AI switched on and a key of more than white space stored for the provider.
    bool hasValidConfig() const override;

    // Asks the keyring again whether the chosen provider has a key (when AI
    // is on), since another program may have added or removed it; an answer
    // that differs from what is known emits the change signals.
    void refreshKey();

    // The chosen provider's key as the keyring gives it now.
    void apiKey(KeychainStorage::KeyCompletion completion, QObject* context = nullptr) const override;

    // Stores the key for the chosen provider, or removes the provider's key
    // when the text is only white space. Completes with false, telling no one,
    // when the keyring fails or the key is refused (control characters inside).
    void setApiKey(const QString& key, KeychainStorage::ResultCompletion completion = {});
    // Removes the chosen provider's key; a missing key counts as removed.
    void clearApiKey(KeychainStorage::ResultCompletion completion = {});

    enum class KeyAction { store, remove, refuse };
    struct CleanedKey
    {
        KeyAction action;
        QString text; // what to store, for KeyAction::store
    };
    // White space (line breaks too) trimmed from both ends: a key pasted with
    // a line break would otherwise travel inside the request's header and
    // break every request.
    static CleanedKey cleanApiKey(const QString& key);

signals:
    // changed() (AISwitch) comes with every change, this one too.
    void hasValidConfigChanged(bool hasValidConfig);

private:
    enum class KeyState { unknown, absent, present };

    void refreshKeyState(AIProvider provider);
    // Runs the change, then tells the observers.
    void publish(const std::function<void()>& change);

    bool m_enabled = false;
    AIProvider m_provider = AIProvider::gemini;
    QHash<AIProvider, KeyState> m_keyStates;
    KeychainStorage& m_keychain;
};
