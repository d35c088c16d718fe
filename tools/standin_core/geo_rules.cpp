#include "standin_core/geo_rules.hpp"

#include "standin_core/yaml_values.hpp"

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>

namespace lumox::standin {
namespace {

namespace fs = std::filesystem;

std::mutex folderMutex;
std::optional<fs::path> geoDataFolder;

constexpr std::string_view maxMindMarker = "\xAB\xCD\xEFMaxMind.com";
constexpr std::size_t metadataWindow = 128 * 1024;

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A MaxMind DB: the metadata marker in the last 128 KiB, followed by a map
// (data type 7 in the control byte's top three bits); MaxMind DB file format,
// section Database Metadata. mihomo component/mmdb/mmdb.go Verify opens the
// file with maxminddb-golang.
bool isMaxMindDatabase(const fs::path& file) {
    const auto bytes = readFile(file);
    if (!bytes) return false;
    const std::size_t marker = bytes->rfind(maxMindMarker);
    const std::size_t windowStart = bytes->size() > metadataWindow ? bytes->size() - metadataWindow : 0;
    if (marker == std::string::npos || marker < windowStart) return false;
    const std::size_t metadata = marker + maxMindMarker.size();
    return metadata < bytes->size() && (static_cast<unsigned char>((*bytes)[metadata]) >> 5) == 7;
}

// A GeoSiteList: its first field is a GeoSite entry (field 1, length-delimited;
// mihomo component/geodata/router/config.proto GeoSiteList).
bool isGeoSiteList(const fs::path& file) {
    const auto bytes = readFile(file);
    return bytes && bytes->size() > 1 && static_cast<unsigned char>((*bytes)[0]) == 0x0A;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// mihomo constant/path.go MMDB(): the first of Country.mmdb, geoip.db and
// geoip.metadb in the folder (names compared without case, in the folder's
// sorted order); else geoip.metadb.
fs::path countryDatabase(const fs::path& folder) {
    std::error_code error;
    std::optional<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_directory(error)) continue;
        const std::string name = entry.path().filename().string();
        for (const char* known : {"Country.mmdb", "geoip.db", "geoip.metadb"}) {
            if (equalsIgnoringCase(name, known) && (!found || entry.path().filename() < found->filename())) found = entry.path();
        }
    }
    return found.value_or(folder / "geoip.metadb");
}

fs::path ownFolder() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace

void useGeoDataFolder(fs::path folder) {
    std::lock_guard lock(folderMutex);
    geoDataFolder = std::move(folder);
}

void checkGeoDataRule(const std::string& kind, const std::string& firstValue, const std::string& where) {
    std::optional<fs::path> folder;
    {
        std::lock_guard lock(folderMutex);
        folder = geoDataFolder;
    }
    if (!folder) return;
    if (kind == "GEOIP" || kind == "SRC-GEOIP") {
        // mihomo rules/common/geoip.go NewGEOIP: the LAN code needs no database.
        if (equalsIgnoringCase(firstValue, "lan")) return;
        if (isMaxMindDatabase(countryDatabase(*folder))) return;
        if (isMaxMindDatabase(ownFolder() / "standin-geoip.mmdb")) return;
        // mihomo component/geodata/init.go InitGeoIP: "can't download MMDB: %s".
        throw ConfigError(where + "can't download MMDB: the stand-in core downloads nothing and has no standin-geoip.mmdb");
    }
    if (kind == "GEOSITE") {
        if (isGeoSiteList(*folder / "GeoSite.dat")) return;
        // mihomo component/geodata/init.go InitGeoSite: "can't download GeoSite.dat: %s".
        throw ConfigError(where + "can't download GeoSite.dat: the stand-in core downloads nothing");
    }
}

}  // namespace lumox::standin
