#pragma once

#include <string>

namespace lumox::standin {

// A random (version 4) UUID in lower-case text, as the core gives every proxy
// and every tracked connection.
std::string randomUuid();

}  // namespace lumox::standin
