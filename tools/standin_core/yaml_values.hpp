#pragma once

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumox::standin {

// A configuration the core refuses; what() is the reason as the core words it.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed reading of YAML values with the rules and error texts of the Go YAML
// decoder the core uses ("yaml: unmarshal errors:\n  line 3: cannot unmarshal
// !!str `abc` into int"). Lines in messages count from 1. A null value reads as
// the type's zero value, as it does in Go. mihomo config/config.go
// UnmarshalRawConfig decodes with gopkg.in/yaml.v3 (go-yaml decode.go, yaml.go).
namespace yamlvalue {

// Parses one document; a syntax error becomes "yaml: line N: <reason>".
YAML::Node parseDocument(const std::string& text);

// The tag Go's decoder would resolve for the node: !!null, !!bool, !!int,
// !!float, !!str, !!seq or !!map (quoted scalars are always !!str).
std::string resolvedTag(const YAML::Node& node);

[[noreturn]] void failUnmarshal(const YAML::Node& node, std::string_view goType);

std::int64_t readInt(const YAML::Node& node);
bool readBool(const YAML::Node& node);
std::string readString(const YAML::Node& node);
std::vector<std::string> readStringList(const YAML::Node& node);

// Refuses a node that is neither a map nor null, naming goType.
void requireMap(const YAML::Node& node, std::string_view goType);
void requireSequence(const YAML::Node& node, std::string_view goType);

// A map may not repeat a key, whether it is decoded into a struct or a Go
// map: "mapping key \"<key>\" already defined at line <n>", one line per
// repeat (go-yaml v3 decode.go). rejectRepeatedKeysOf checks one map;
// rejectRepeatedKeys checks every map at any depth.
void rejectRepeatedKeysOf(const YAML::Node& map);
void rejectRepeatedKeys(const YAML::Node& node);

}  // namespace yamlvalue
}  // namespace lumox::standin
