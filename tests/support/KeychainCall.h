#pragma once

#include "services/ai/KeychainStorage.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

// Starts one keychain job and waits for its answer; a wait that runs out is a
// test failure and reads as false. The answer may come after the wait gave up:
// it lands in shared state, never on the stack of a test that has returned.
inline bool waitForKeychainJob(const std::function<void(KeychainStorage::ResultCompletion)>& start, int timeoutMs)
{
    auto answer = std::make_shared<std::optional<bool>>();
    start([answer](bool result) { *answer = result; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answer->has_value(), timeoutMs); }();
    return answer->value_or(false);
}
