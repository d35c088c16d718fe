#pragma once

#include "platform/vocabulary/diagnostic_log.hpp"

#include <filesystem>
#include <string_view>

namespace lumox {

// The two formats of the core's geo databases.
enum class GeoDataFormat {
    MaxMindDB,    // Country.mmdb, geoip.metadb: IP ranges to country codes
    GeoSiteList,  // GeoSite.dat: a protobuf GeoSiteList of domain lists
};

// Whether `bytes` hold a database of `format` that the core can open:
// a MaxMind DB's metadata (after the "\xAB\xCD\xEFMaxMind.com" marker in its
// last 128 KiB) decodes and describes a search tree that fits before it; a
// GeoSite list starts with a length-delimited entry that fits in the file.
bool isValidGeoData(std::string_view bytes, GeoDataFormat format);
// The same for a file; a missing or unreadable file is not valid.
bool isValidGeoDataFile(const std::filesystem::path& file, GeoDataFormat format);

// Gives the core in `dataFolder` the geo databases of `sourceFolder`: each
// valid source file replaces a missing or invalid one of the same name; a
// valid database already there is never replaced, and a source that is not
// a valid database is never copied (the core deletes such a file and
// downloads, or refuses the configuration when it cannot). A copy that
// fails is logged.
void provideGeoDataFiles(const std::filesystem::path& sourceFolder, const std::filesystem::path& dataFolder,
                         DiagnosticLog& log);

}  // namespace lumox
