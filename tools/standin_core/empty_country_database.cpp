#include "standin_core/empty_country_database.hpp"

#include <cstdint>

namespace lumox::standin {
namespace {

// Control bytes: the type in the top three bits (0: extended, the type less
// 7 in the next byte), the size in the low five (under 29 here). From the
// MaxMind DB file format, section Output Data Section; mihomo reads the file
// with maxminddb-golang (component/mmdb/mmdb.go).
constexpr std::uint8_t stringType = 2, uint16Type = 5, uint32Type = 6, mapType = 7;
constexpr std::uint8_t uint64Extended = 9 - 7, arrayExtended = 11 - 7;

void control(std::string& out, std::uint8_t type, std::size_t size) {
    out += static_cast<char>((type << 5) | size);
}

void text(std::string& out, std::string_view value) {
    control(out, stringType, value.size());
    out += value;
}

void unsignedValue(std::string& out, std::uint8_t type, std::uint64_t value, std::size_t bytes) {
    control(out, type, bytes);
    for (std::size_t i = bytes; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

std::string emptyCountryDatabase(std::string_view databaseType) {
    constexpr std::uint32_t nodeCount = 1;
    std::string out;
    // 24-bit records: a record equal to the node count means "no data"
    // (MaxMind DB file format, section Binary Search Tree Section).
    for (int record = 0; record < 2; ++record) out += std::string("\x00\x00\x01", 3);
    out += std::string(16, '\0');  // the data section separator; the data section is empty
    // The metadata marker and map (MaxMind DB file format, section Database
    // Metadata). mihomo component/mmdb/mmdb.go reads database_type: a name
    // other than "sing-geoip" or "Meta-geoip0" is read as a MaxMind one.
    out += "\xAB\xCD\xEFMaxMind.com";
    control(out, mapType, 9);
    text(out, "binary_format_major_version");
    unsignedValue(out, uint16Type, 2, 1);
    text(out, "binary_format_minor_version");
    unsignedValue(out, uint16Type, 0, 0);
    text(out, "build_epoch");
    out += static_cast<char>(8);  // extended type, size 8
    out += static_cast<char>(uint64Extended);
    for (int i = 0; i < 8; ++i) out += '\0';
    text(out, "database_type");
    text(out, databaseType);
    text(out, "description");
    control(out, mapType, 1);
    text(out, "en");
    text(out, "no addresses");
    text(out, "ip_version");
    unsignedValue(out, uint16Type, 4, 1);
    text(out, "languages");
    out += static_cast<char>(1);  // extended type, one element
    out += static_cast<char>(arrayExtended);
    text(out, "en");
    text(out, "node_count");
    unsignedValue(out, uint32Type, nodeCount, 1);
    text(out, "record_size");
    unsignedValue(out, uint16Type, 24, 1);
    return out;
}

}  // namespace lumox::standin
