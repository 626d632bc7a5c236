#include "platform/SecretStore.h"

#include "platform/linux/QtKeychainSecretStore.h"

namespace {
SecretStore* installed = nullptr;
}

SecretStore& SecretStore::shared()
{
    if (installed) {
        return *installed;
    }
    static QtKeychainSecretStore system;
    return system;
}

void SecretStore::setShared(SecretStore* store)
{
    installed = store;
}
