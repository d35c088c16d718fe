#pragma once

#include "platform/vocabulary/bridge_error.hpp"

#include <functional>
#include <optional>
#include <variant>

namespace lumox {

// What an operation that finishes later comes to: its value, or why it failed.
template <class Value>
using Outcome = std::variant<Value, BridgeError>;

// How an operation without a value of its own reports its end: nothing on
// success, or why it failed. Called exactly once, from any thread.
using Completion = std::function<void(std::optional<BridgeError> error)>;

}  // namespace lumox
