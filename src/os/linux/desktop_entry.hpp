#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumox {

// One argument of a desktop entry's Exec command line. An argument holding a
// reserved character (or "=", or nothing at all) is put in double quotes,
// inside which the double quote, "`", "$" and "\" get a backslash in front;
// every "%" is doubled so that it is not read as a field code. The result
// still needs escapeDesktopString before it goes into the file.
std::string quoteExecArgument(std::string_view argument);

// A value as a desktop entry's string key holds it: "\" is doubled, line
// feed, carriage return and tab become "\n", "\r" and "\t", and a leading
// space becomes "\s" (readers drop white space after "=").
std::string escapeDesktopString(std::string_view value);

// The XDG autostart entry that starts `program` (an absolute path, no
// arguments) when the user logs in. Throws std::invalid_argument when the
// path is not UTF-8, which a desktop entry cannot hold.
std::string autostartDesktopEntry(const std::filesystem::path& program);

}  // namespace lumox
