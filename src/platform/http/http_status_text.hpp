#pragma once

#include <string_view>

namespace lumox {

// The reason phrase of an HTTP status code as Apple's Foundation gives it
// (HTTPURLResponse.localizedString(forStatusCode:), English): lower case,
// "no error" for 200, "not found" for 404, the class's generic text
// ("informational", "success", "redirected", "client error", "server error")
// for codes without a phrase of their own.
std::string_view httpStatusText(long status);

}  // namespace lumox
