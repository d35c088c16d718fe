#pragma once

#include <filesystem>
#include <string>

namespace lumox::standin {

// The folder whose geo databases GEOIP and GEOSITE rules need (the core's
// -d folder). Set once at start by the core; until then (in the launcher,
// which reads only the TUN switch) rules are not checked against it.
void useGeoDataFolder(std::filesystem::path folder);

// Throws ConfigError, prefixed with `where`, for a rule of `kind` (upper
// case) whose database is missing or invalid, in the core's words.
// mihomo rules/common/geoip.go and geosite.go initialise the database when
// the rule is parsed; component/geodata/init.go removes an invalid file and
// downloads a new one, and config/config.go reports the failure as
// "rules[i] [LINE] error: can't download MMDB: ...". The stand-in never
// downloads: in place of the download it takes standin-geoip.mmdb from its
// own folder (built with it) for the country database, and reads it in
// place, so nothing lands in the -d folder under the core's names.
void checkGeoDataRule(const std::string& kind, const std::string& firstValue, const std::string& where);

}  // namespace lumox::standin
