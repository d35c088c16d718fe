#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// One entry of a KDE configuration file. Keys and values are plain text that
// KConfig stores as it is: no line breaks, backslashes or white space at
// either end.
struct KConfigEntry {
    std::string key;
    std::string value;
};

// The text of a KConfig (INI) file with `entries` set in `group`: each line
// of the group that holds one of the keys becomes "key=value" (every such
// line, as KConfig lets the last one win), keys the group lacks are added at
// the end of its last section, and a missing group is added at the end of
// the file. Every other byte stays as it was: other groups, other keys,
// translated entries ("key[de]="), comments, blank lines and line ends.
// Subgroups ("[group][Sub]") are groups of their own. Nothing when the text
// holds what this rewrite leaves to KConfig itself: immutable markers
// ("[$i]"), the group's header with a marker or trailing text, one of the
// keys with options such as "[$e]", or NUL bytes.
std::optional<std::string> withKConfigEntries(std::string_view text, std::string_view group,
                                              const std::vector<KConfigEntry>& entries);

}  // namespace lumox
