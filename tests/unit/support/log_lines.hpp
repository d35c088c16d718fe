#pragma once

#include <string>
#include <vector>

namespace lumox::testing {

// The lines that begin with `prefix`, in their order.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace lumox::testing
