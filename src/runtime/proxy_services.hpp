#pragma once

#include "platform/vocabulary/diagnostic_log.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// One place whose proxy settings are changed as a unit: a network service on
// darwin, a desktop's own proxy settings on linux.
struct ProxyService {
    std::string name;
    // Changes the settings; true when every part of the change succeeded.
    std::function<bool()> apply;
};

// Runs `program` once per argument list, in order, all of them even when one
// fails; true when every run succeeded.
bool runEvery(const std::filesystem::path& program, const std::vector<std::vector<std::string>>& runs);

// A service changed by running `program` once per argument list, in order,
// all of them even when one fails.
ProxyService programService(std::string name, std::filesystem::path program, std::vector<std::vector<std::string>> runs);

// The lines of a program's output, split at line breaks and trimmed of white
// space, without the empty ones.
std::vector<std::string_view> nonEmptyTrimmedLines(std::string_view output);

// Applies every service in order, all of them even when one fails, and logs
// per service `logPrefix` + "enable"/"disable" + ": " + name + "="
// + whether every run succeeded. Without services it logs `noServicesLine`.
void applyToProxyServices(const std::vector<ProxyService>& services, bool enabled, std::string_view logPrefix,
                          std::string_view noServicesLine, DiagnosticLog& log);

}  // namespace lumox
