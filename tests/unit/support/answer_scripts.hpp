#pragma once

#include <string>

namespace lumox::testing {

// The answer scripts a call should get, written out as text: `value` is the
// script literal of the result, `message` the rejection's text.
std::string resolved(const std::string& id, const std::string& value);
std::string rejected(const std::string& id, const std::string& message);

}  // namespace lumox::testing
