#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace lumox {

// A GSettings key's value: text (type "s", enumerated keys too) or a 32-bit
// integer (type "i").
using GSettingsValue = std::variant<std::string, std::int32_t>;

struct GSettingsKeyValue {
    std::string key;
    GSettingsValue value;
};

// The keys written in one schema; they reach the store as one change.
struct GSettingsSchemaChange {
    std::string schema;
    std::vector<GSettingsKeyValue> keys;
};

// Whether this process keeps GSettings in a store that outlives it (dconf,
// or GLib's keyfile backend) and knows every one of `schemas`. GLib's memory
// backend, which it falls back to when dconf is missing (or is told to use
// with GSETTINGS_BACKEND=memory), keeps nothing and does not count.
bool gsettingsStoreHasSchemas(const std::vector<std::string>& schemas);

// Writes the changes in this process, in order, each schema's keys applied
// together, then waits until the store has taken every change. True when
// every key exists with the value's type and reads back as written once the
// store answered (a write the store refused, or a locked key, reads back
// as before).
bool writeGSettings(const std::vector<GSettingsSchemaChange>& changes);

}  // namespace lumox
