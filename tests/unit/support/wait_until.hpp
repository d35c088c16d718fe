#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>

namespace lumox::testing {

// Polls `done` every millisecond until it holds or `limit` passes; whether it
// held. Used as ASSERT_TRUE(waitUntil(…, limit)) so that no wait goes unchecked.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Whether the future became ready within `limit`.
template <typename T>
bool readyWithin(const std::future<T>& future, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return future.wait_for(limit) == std::future_status::ready;
}

// The future's value once it is ready, or nothing when `limit` passes first:
// a test never waits on a future without a bound.
template <typename T>
std::optional<T> valueWithin(std::future<T> future, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (!readyWithin(future, limit)) return std::nullopt;
    return future.get();
}

// The future's value, waited for at most `limit`. A future still unready
// then fails the test at once: its promise may yet be set by a completion
// that holds it, so the test cannot go on past it.
template <typename T>
T awaited(std::future<T> future, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (!readyWithin(future, limit)) {
        std::fprintf(stderr, "a completion did not arrive within %lld ms\n", static_cast<long long>(limit.count()));
        std::abort();
    }
    return future.get();
}

}  // namespace lumox::testing
