#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumox::standin {

using GoValue = nlohmann::ordered_json;

// Encodes a value the way Go's json.Encoder does with HTML escaping on:
// '<', '>' and '&' as \u003c, \u003e, \u0026, U+2028 and U+2029 escaped,
// other non-ASCII characters as raw UTF-8, invalid UTF-8 as \ufffd, and a
// trailing newline. Object members come out in insertion order, which is
// field order for the structs Go encodes; build map-like objects with goMap.
std::string encodeGoJson(const GoValue& value);

// An object with the members in byte order of their names, as Go writes maps.
GoValue goMap(const std::map<std::string, GoValue>& members);

// Reads the first JSON value of a request body the way Go's json.Decoder does:
// text after that value is ignored; an empty or malformed body gives nothing.
std::optional<nlohmann::json> decodeFirstJsonValue(const std::string& body);

// The member that Go would decode into a struct field named fieldName: the
// exact name if present, otherwise the first one that matches ignoring ASCII
// case. nullptr when there is none.
const nlohmann::json* goFieldOf(const nlohmann::json& object, std::string_view fieldName);

}  // namespace lumox::standin
