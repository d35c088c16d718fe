#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace lumox {

// Helpers for the one-line flow maps ("- {name: HK 01, type: ss, ...}") in
// which subscriptions list their proxies and groups. They work on the text of
// one line and return views into it.

// Position of the first `key` (written with its colon, such as "name:") at or
// after `from` that stands at a key boundary: at the start of the text or
// right after "{", "," or white space. The end of a longer key, such as the
// "name:" in "servername:", is not a match. std::string_view::npos when none.
std::size_t findFlowKey(std::string_view text, std::string_view key, std::size_t from = 0);

// The value of the line's name key, trimmed and unquoted; nothing when the
// line has no name. A quoted value runs to its closing quote (commas inside
// are part of the name); an unquoted one runs to the next "," or "}". A name
// key followed only by white space gives the empty name.
std::optional<std::string_view> flowMapName(std::string_view line);

// The items of a comma-separated flow list, each trimmed of spaces and tabs.
// Commas inside quotes do not separate; quotes stay in the items. An empty
// item between two commas is kept; an empty last item is not.
std::vector<std::string_view> splitFlowList(std::string_view text);

// Position of the first "]" at or after `from` that is not inside quotes (the
// same quote rule as splitFlowList), or npos.
std::size_t findFlowListEnd(std::string_view text, std::size_t from);

// The text trimmed of white space and line breaks, without one pair of
// enclosing quotes (both "'" or both "\""). No escape is interpreted, and an
// inner doubled quote stays doubled.
std::string_view unquoteYamlScalar(std::string_view text);

}  // namespace lumox
