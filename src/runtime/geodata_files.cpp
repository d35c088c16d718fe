/*
 * Checks geo databases by their structure and copies valid ones into the core's data folder. A
 * MaxMind file is accepted when its metadata map decodes and the search tree it describes fits in
 * front of the metadata; a GeoSite file when its first entry fits in the file. The metadata reader
 * moves a single offset forward through the bytes, so each value has to be read or skipped in full
 * before the next control byte is read.
 */
#include "runtime/geodata_files.hpp"

#include "platform/system/files.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace lumox {
namespace {

namespace fs = std::filesystem;

// The escape \xEF ends at the M, which is not a hexadecimal digit, so the name can follow in the
// same literal.
constexpr std::string_view maxMindMarker = "\xAB\xCD\xEFMaxMind.com";
// The metadata sits in the last 128 KiB of the file (libmaxminddb, the Go reader).
constexpr std::size_t metadataWindow = 128 * 1024;
constexpr std::uint64_t dataSectionSeparator = 16;

struct GeoDataFile {
    const char* name;
    GeoDataFormat format;
};

constexpr std::array<GeoDataFile, 3> geoDataFiles = {{
    {"Country.mmdb", GeoDataFormat::MaxMindDB},
    {"geoip.metadb", GeoDataFormat::MaxMindDB},
    {"GeoSite.dat", GeoDataFormat::GeoSiteList},
}};

// The MaxMind DB data format (maxmind.github.io/MaxMind-DB), as far as the
// metadata map needs it: one value at a time, pointers refused (the
// metadata has none).
class MetadataReader {
public:
    explicit MetadataReader(std::string_view bytes) : bytes_(bytes) {}

    struct Facts {
        std::optional<std::uint64_t> nodeCount, recordSize, ipVersion;
        bool hasDatabaseType = false;
    };

    // Walks the entries of the outermost map and keeps only the facts the validity check needs.
    // Any malformed entry fails the whole read; a missing one just leaves its fact unset for the
    // caller to reject.
    std::optional<Facts> readTopMap() {
        Facts facts;
        auto head = readControl();
        if (!head || head->type != mapType) return std::nullopt;
        for (std::uint64_t entry = 0; entry < head->size; ++entry) {
            auto key = readControl();
            if (!key || key->type != stringType) return std::nullopt;
            auto keyText = take(key->size);
            if (!keyText) return std::nullopt;
            auto value = readControl();
            if (!value) return std::nullopt;
            // A number field stored with another type falls through to the skip below and stays
            // unset.
            if (isUnsigned(value->type) && (*keyText == "node_count" || *keyText == "record_size" || *keyText == "ip_version")) {
                auto number = readUnsigned(value->size);
                if (!number) return std::nullopt;
                (*keyText == "node_count" ? facts.nodeCount : *keyText == "record_size" ? facts.recordSize : facts.ipVersion) = number;
                continue;
            }
            if (*keyText == "database_type") facts.hasDatabaseType = value->type == stringType;
            if (!skipValue(*value, 0)) return std::nullopt;
        }
        return facts;
    }

private:
    static constexpr int pointerType = 1, stringType = 2, doubleType = 3, bytesType = 4, uint16Type = 5, uint32Type = 6,
                         mapType = 7, int32Type = 8, uint64Type = 9, uint128Type = 10, arrayType = 11, booleanType = 14,
                         floatType = 15;
    static constexpr int maxDepth = 16;

    struct Control {
        int type;
        std::uint64_t size;
    };

    static bool isUnsigned(int type) {
        return type == uint16Type || type == uint32Type || type == uint64Type || type == uint128Type;
    }

    std::optional<std::uint8_t> byte() {
        if (offset_ >= bytes_.size()) return std::nullopt;
        return static_cast<std::uint8_t>(bytes_[offset_++]);
    }

    std::optional<std::string_view> take(std::uint64_t count) {
        // Compares with what is left rather than adding to the offset, which a huge count could
        // overflow; the offset never passes the end, so the subtraction cannot wrap.
        if (count > bytes_.size() - offset_) return std::nullopt;
        std::string_view part = bytes_.substr(offset_, count);
        offset_ += count;
        return part;
    }

    // Big-endian, as the format stores it: the bytes 01 00 give 256, and a size of zero gives 0
    // without consuming anything.
    std::optional<std::uint64_t> readUnsigned(std::uint64_t size) {
        if (size > 16) return std::nullopt;
        auto digits = take(size);
        if (!digits) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : *digits) value = (value << 8) | static_cast<std::uint8_t>(c);
        return value;
    }

    std::optional<Control> readControl() {
        auto first = byte();
        if (!first) return std::nullopt;
        int type = *first >> 5;
        if (type == pointerType) return std::nullopt;
        // Type 0 in the top three bits means that the next byte holds the type less 7, so a 7
        // there is a boolean (14).
        if (type == 0) {
            auto extended = byte();
            if (!extended) return std::nullopt;
            type = 7 + *extended;
        }
        std::uint64_t size = *first & 0x1f;
        // Sizes up to 28 stand in the control byte itself; 29, 30 and 31 announce one, two or
        // three more bytes. For example 5D 05 is a string of 29 + 5 = 34 bytes, and 5E 00 0A one
        // of 285 + 10 = 295.
        if (size >= 29) {
            auto extra = readUnsigned(size - 28);
            if (!extra) return std::nullopt;
            size = size == 29 ? 29 + *extra : size == 30 ? 285 + *extra : 65821 + *extra;
        }
        return Control{type, size};
    }

    // Moves past a value whose control byte has been read. Nested containers recurse, and the
    // depth limit keeps a crafted or damaged file from exhausting the stack.
    bool skipValue(const Control& value, int depth) {
        if (depth > maxDepth) return false;
        switch (value.type) {
            case stringType:
            case bytesType:
            case uint16Type:
            case uint32Type:
            case int32Type:
            case uint64Type:
            case uint128Type:
                return take(value.size).has_value();
            case doubleType: return value.size == 8 && take(8).has_value();
            case floatType: return value.size == 4 && take(4).has_value();
            // A boolean's value is its size field, so there are no bytes to take.
            case booleanType: return value.size <= 1;
            case mapType:
            case arrayType:
                // A map's size counts pairs, hence two values per entry. Each value consumes at
                // least its control byte, so an overstated size ends at the end of the input.
                for (std::uint64_t i = 0; i < value.size * (value.type == mapType ? 2 : 1); ++i) {
                    auto inner = readControl();
                    if (!inner || !skipValue(*inner, depth + 1)) return false;
                }
                return true;
            default: return false;
        }
    }

    std::string_view bytes_;
    std::size_t offset_ = 0;
};

bool isValidMaxMindDB(std::string_view bytes) {
    const std::size_t windowStart = bytes.size() > metadataWindow ? bytes.size() - metadataWindow : 0;
    // The last marker counts, since the same bytes may also occur earlier in the data.
    const std::size_t marker = bytes.rfind(maxMindMarker);
    if (marker == std::string_view::npos || marker < windowStart) return false;
    auto facts = MetadataReader(bytes.substr(marker + maxMindMarker.size())).readTopMap();
    if (!facts || !facts->nodeCount || !facts->recordSize || !facts->ipVersion || !facts->hasDatabaseType) return false;
    const std::uint64_t recordSize = *facts->recordSize;
    if (recordSize != 24 && recordSize != 28 && recordSize != 32) return false;
    if (*facts->ipVersion != 4 && *facts->ipVersion != 6) return false;
    // Bounding the node count by the file size also keeps the multiplication below from
    // overflowing.
    if (*facts->nodeCount == 0 || *facts->nodeCount > bytes.size()) return false;
    // A node has two records of recordSize bits, so it takes recordSize / 4 bytes: 1000 nodes of
    // 24 bits make 6000 bytes, and the marker must then lie at 6016 or later.
    const std::uint64_t treeSize = *facts->nodeCount * recordSize / 4;
    return treeSize + dataSectionSeparator <= marker;
}

// A GeoSiteList's first field is its first GeoSite entry: tag 1, wire type 2
// (0x0A), then the entry's length as a varint.
bool isValidGeoSiteList(std::string_view bytes) {
    if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != 0x0A) return false;
    std::uint64_t length = 0;
    std::size_t offset = 1;
    // Each byte adds seven bits, lowest first, and a clear high bit ends the number: AC 02 is 44 +
    // 2 * 128 = 300. A varint that has not ended after ten bytes is refused.
    for (int shift = 0; shift < 64; shift += 7) {
        if (offset >= bytes.size()) return false;
        const auto part = static_cast<std::uint8_t>(bytes[offset++]);
        length |= static_cast<std::uint64_t>(part & 0x7f) << shift;
        if ((part & 0x80) == 0) return length > 0 && length <= bytes.size() - offset;
    }
    return false;
}

}  // namespace

bool isValidGeoData(std::string_view bytes, GeoDataFormat format) {
    return format == GeoDataFormat::MaxMindDB ? isValidMaxMindDB(bytes) : isValidGeoSiteList(bytes);
}

bool isValidGeoDataFile(const fs::path& file, GeoDataFormat format) {
    std::error_code error;
    // With the error code overload, a path that cannot be examined counts as invalid instead of
    // throwing.
    if (!fs::is_regular_file(file, error)) return false;
    auto bytes = readWholeFile(file);
    return bytes && isValidGeoData(*bytes, format);
}

void provideGeoDataFiles(const fs::path& sourceFolder, const fs::path& dataFolder, DiagnosticLog& log) {
    for (const GeoDataFile& file : geoDataFiles) {
        const fs::path target = dataFolder / file.name;
        if (isValidGeoDataFile(target, file.format)) continue;
        // The bytes that were checked are the ones written, so a source that changes meanwhile
        // cannot slip in unchecked.
        auto bytes = readWholeFile(sourceFolder / file.name);
        if (!bytes || !isValidGeoData(*bytes, file.format)) continue;
        try {
            writeFileAtomically(target, *bytes, 0644);
        } catch (const std::exception& error) {
            // The core downloads a database it needs and lacks.
            log.append(std::string("native.geodata.copy.error: ") + file.name + " " + error.what());
        }
    }
}

}  // namespace lumox
