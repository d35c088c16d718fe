// The geo databases the client hands to the core: only valid ones, and
// never over a valid one.
#include "runtime/geodata_files.hpp"

#include "standin_core/empty_country_database.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace lumox {
namespace {

using lumox::testing::readText;
using lumox::testing::TempFolder;
using lumox::testing::writeText;

// The 51-byte files the build used to put under the core's names.
const std::string placeholder = "lumox stand-in geo data placeholder (Country.mmdb)\n";
// A GeoSiteList with one entry, country code "CN" and no domains.
const std::string geoSiteList = std::string("\x0A\x04\x0A\x02" "CN", 6);

// Starts from one valid database and damages one property at a time, so that each refusal has a
// single cause. The same bytes are also judged under the other format, since validity depends on
// the format asked for and not on the content alone.
TEST(GeoData, ValidityFollowsTheDatabaseFormats) {
    const std::string empty = standin::emptyCountryDatabase("test");
    const std::string marker = "\xAB\xCD\xEFMaxMind.com";
    // Offset of the first byte after the marker, where the metadata begins. Cutting here leaves a
    // marker with nothing behind it, and cutting 20 bytes later leaves metadata that breaks off.
    const std::size_t metadata = empty.find(marker) + marker.size();
    std::string smallRecords = empty;  // record_size 24 -> 20
    // Relies on the generated database ending with the value of record_size. If the generator
    // wrote its fields in another order, this would damage something else.
    smallRecords[smallRecords.size() - 1] = 20;
    std::string bigTree = empty;  // node_count 1 -> 200: the tree would run into the metadata
    // "node_count" has 10 characters, so +10 is the control byte that gives the value's type and
    // size, and +11 is the value itself. With 24-bit records a node takes 6 bytes, so 200 nodes
    // claim 1200 bytes instead of 6.
    bigTree[bigTree.find("node_count") + 11] = static_cast<char>(200);
    const struct {
        const char* label;
        std::string bytes;
        GeoDataFormat format;
        bool valid;
    } cases[] = {
        {"an empty MaxMind DB", empty, GeoDataFormat::MaxMindDB, true},
        {"the old placeholder", placeholder, GeoDataFormat::MaxMindDB, false},
        {"an empty file", "", GeoDataFormat::MaxMindDB, false},
        {"metadata cut short", empty.substr(0, metadata + 20), GeoDataFormat::MaxMindDB, false},
        {"no metadata after the marker", empty.substr(0, metadata), GeoDataFormat::MaxMindDB, false},
        {"an unknown record size", smallRecords, GeoDataFormat::MaxMindDB, false},
        {"a tree larger than the file", bigTree, GeoDataFormat::MaxMindDB, false},
        {"a marker beyond the last 128 KiB", empty + std::string(200 * 1024, '\0'), GeoDataFormat::MaxMindDB, false},
        {"a GeoSite list", geoSiteList, GeoDataFormat::GeoSiteList, true},
        {"a GeoSite entry longer than the file", geoSiteList.substr(0, 4), GeoDataFormat::GeoSiteList, false},
        {"the placeholder as GeoSite.dat", placeholder, GeoDataFormat::GeoSiteList, false},
        {"a MaxMind DB as GeoSite.dat", empty, GeoDataFormat::GeoSiteList, false},
    };
    // In the GeoSite bytes the second one, 4, is the length of the entry. Cut to 4 bytes, the list
    // has just 2 left after that length, so the entry runs past the end. The marker case appends
    // 200 KiB of zeros, which moves an otherwise valid marker out of the part that is searched.
    for (const auto& each : cases) EXPECT_EQ(isValidGeoData(each.bytes, each.format), each.valid) << each.label;
}

// Each row gives the file before and after one call of provideGeoDataFiles. An empty optional
// means that the file does not exist, whereas "" means an existing file of no bytes, which counts
// as invalid and is replaced.
TEST(GeoData, OnlyValidSourcesReachTheDataFolderAndNeverOverAValidDatabase) {
    // Two valid databases made from different texts, because the row with a valid target can tell
    // a kept file from an overwritten one just when their bytes differ.
    const std::string shipped = standin::emptyCountryDatabase("shipped");
    const std::string users = standin::emptyCountryDatabase("the user's own");
    const struct {
        const char* label;
        const char* name;
        std::optional<std::string> source;
        std::optional<std::string> target;
        std::optional<std::string> expected;
    } cases[] = {
        {"a placeholder is never copied", "Country.mmdb", placeholder, std::nullopt, std::nullopt},
        {"a valid source fills a missing target", "Country.mmdb", shipped, std::nullopt, shipped},
        {"a valid target stays", "geoip.metadb", shipped, users, users},
        {"an invalid target is replaced", "geoip.metadb", shipped, placeholder, shipped},
        {"an empty target is replaced", "GeoSite.dat", geoSiteList, "", geoSiteList},
        {"an invalid target stays without a valid source", "GeoSite.dat", placeholder, placeholder, placeholder},
        {"nothing to copy", "GeoSite.dat", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& each : cases) {
        // New folders for each row, so a file copied in one row cannot serve as the target of the
        // next.
        TempFolder source, target;
        if (each.source) writeText(source / each.name, *each.source);
        if (each.target) writeText(target / each.name, *each.target);
        // The log lies in the target folder under a name that no row uses, so it does not disturb
        // the check for the database.
        std::filesystem::path logFile = target / "log";
        DiagnosticLog log(logFile);
        provideGeoDataFiles(source.path(), target.path(), log);
        const bool exists = std::filesystem::exists(target / each.name);
        EXPECT_EQ(exists, each.expected.has_value()) << each.label;
        // If the file and the expectation disagree, the check above has already failed. This
        // condition keeps the test from reading a missing file or an empty optional.
        if (exists && each.expected) {
            EXPECT_EQ(readText(target / each.name), *each.expected) << each.label;
        }
    }
}

}  // namespace
}  // namespace lumox
