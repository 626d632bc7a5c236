#include "platform/SecretStore.h"

#include "platform/PlatformFactory.h"

namespace {
SecretStore* installed = nullptr;
}

SecretStore& SecretStore::shared()
{
    if (installed) {
        return *installed;
    }
    static const std::unique_ptr<SecretStore> system = PlatformFactory<SecretStore>::make();
    return *system;
}

void SecretStore::setShared(SecretStore* store)
{
    installed = store;
}
