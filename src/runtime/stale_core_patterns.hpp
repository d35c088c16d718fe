#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// text with every character that means something in an extended regular
// expression (pkill's pattern language) escaped, so it matches only itself.
std::string extendedRegexLiteral(std::string_view text);

// The pkill -f patterns (given after "--": the first begins with a dash) of the cores this data folder may have left
// running, in kill order: the core we launched, found by its runtime file
// `-f <dataFolder>/.lumox-runtime-config.yaml` whatever the binary is called
// (clash.mihomo behind the launcher, or a mihomo started directly); then the
// cores of earlier versions, which ran as clash.mihomo with a config.yaml in
// this folder or in the legacy one. Each folder is matched by its whole
// path, literally, so the cores of other data folders (other users, other
// homes) are never matched.
std::vector<std::string> staleCorePatterns(const std::filesystem::path& dataFolder,
                                           const std::filesystem::path& legacyFolder);

}  // namespace lumox
