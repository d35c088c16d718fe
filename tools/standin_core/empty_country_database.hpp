#pragma once

#include <string>
#include <string_view>

namespace lumox::standin {

// A MaxMind DB (maxmind.github.io/MaxMind-DB, the MaxMind DB file format, the
// one mihomo component/mmdb/mmdb.go opens with maxminddb-golang) that maps no address to
// anything: one IPv4 search-tree node whose two records say "no data", an
// empty data section and the metadata. The core opens it; every GEOIP
// lookup in it finds nothing. `databaseType` names it in the metadata.
std::string emptyCountryDatabase(std::string_view databaseType);

}  // namespace lumox::standin
