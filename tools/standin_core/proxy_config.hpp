#pragma once

#include "standin_core/core_config.hpp"

#include <yaml-cpp/yaml.h>

namespace lumox::standin {

// Reads `proxies:` and `proxy-groups:` into config and checks them and the
// targets of `rules:` as the core does at load: duplicate names, unknown
// types, missing settings, group members that do not exist, groups with
// neither `proxies` nor `use`, loops between groups, rules that name a
// missing proxy. Throws ConfigError with the core's wording.
void parseProxySection(const YAML::Node& root, CoreConfig& config);

}  // namespace lumox::standin
