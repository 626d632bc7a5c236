#include "services/ai/AIConfigStore.h"

#include "utilities/Settings.h"

AIConfigStore::AIConfigStore(KeychainStorage& keychain, QObject* parent) : AISwitch(parent), m_keychain(keychain)
{
    Settings& settings = Settings::shared();
    m_enabled = settings.value(SettingsKeys::aiInsightsEnabled);
    m_provider = AIProviders::fromRawValue(settings.value(SettingsKeys::aiProvider)).value_or(AIProvider::gemini);
    if (m_enabled) {
        refreshKeyState(m_provider);
    }
}

void AIConfigStore::setEnabled(bool enabled)
{
    publish([&] {
        m_enabled = enabled;
        Settings::shared().setValue(SettingsKeys::aiInsightsEnabled, enabled);
    });
    if (enabled) {
        refreshKeyState(m_provider);
    }
}

void AIConfigStore::setProvider(AIProvider provider)
{
    publish([&] {
        m_provider = provider;
        Settings::shared().setValue(SettingsKeys::aiProvider, AIProviders::rawValue(provider));
    });
    if (m_enabled) {
        refreshKeyState(provider);
    }
}

bool AIConfigStore::hasValidConfig() const
{
    return m_enabled && m_keyStates.value(m_provider, KeyState::unknown) == KeyState::present;
}

void AIConfigStore::apiKey(KeychainStorage::KeyCompletion completion, QObject* context) const
{
    m_keychain.getAIApiKey(m_provider, std::move(completion), context);
}

AIConfigStore::CleanedKey AIConfigStore::cleanApiKey(const QString& key)
{
    const std::optional<QString> usable = KeychainStorage::usableKey(key);
    if (!usable) {
        return {KeyAction::refuse, QString()};
    }
    if (usable->isEmpty()) {
        return {KeyAction::remove, QString()};
    }
    return {KeyAction::store, *usable};
}

void AIConfigStore::setApiKey(const QString& key, KeychainStorage::ResultCompletion completion)
{
    const CleanedKey cleaned = cleanApiKey(key);
    const AIProvider provider = m_provider;
    auto finish = [this, provider, completion](bool ok, KeyState state) {
        if (ok) {
            publish([&] { m_keyStates[provider] = state; });
        }
        if (completion) {
            completion(ok);
        }
    };
    switch (cleaned.action) {
    case KeyAction::refuse:
        QMetaObject::invokeMethod(this, [finish] { finish(false, KeyState::unknown); }, Qt::QueuedConnection);
        return;
    case KeyAction::remove:
        m_keychain.deleteAIApiKey(provider, [finish](bool ok) { finish(ok, KeyState::absent); }, this);
        return;
    case KeyAction::store:
        m_keychain.saveAIApiKey(cleaned.text, provider, [finish](bool ok) { finish(ok, KeyState::present); },
                                this);
        return;
    }
}

void AIConfigStore::clearApiKey(KeychainStorage::ResultCompletion completion)
{
    const AIProvider provider = m_provider;
    m_keychain.deleteAIApiKey(
        provider,
        [this, provider, completion](bool ok) {
            if (ok) {
                publish([&] { m_keyStates[provider] = KeyState::absent; });
            }
            if (completion) {
                completion(ok);
            }
        },
        this);
}

void AIConfigStore::refreshKey()
{
    if (m_enabled) {
        refreshKeyState(m_provider);
    }
}

void AIConfigStore::refreshKeyState(AIProvider provider)
{
    m_keychain.getAIApiKey(
        provider,
        [this, provider](std::optional<QString> key) {
            const KeyState state = key && !key->isEmpty() ? KeyState::present : KeyState::absent;
            if (m_keyStates.value(provider, KeyState::unknown) != state) {
                publish([&] { m_keyStates[provider] = state; });
            }
        },
        this);
}

void AIConfigStore::publish(const std::function<void()>& change)
{
    const bool before = hasValidConfig();
    change();
    const bool after = hasValidConfig();
    emit changed();
    if (before != after) {
        emit hasValidConfigChanged(after);
    }
}
