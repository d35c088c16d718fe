#pragma once

#include <string_view>

namespace lumox {

// The system console: one line on standard error. Used for the few messages
// that cannot go to the diagnostic log (it may not exist yet).
void consoleLog(std::string_view message);

}  // namespace lumox
