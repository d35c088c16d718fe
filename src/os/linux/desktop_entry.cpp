#include "os/linux/desktop_entry.hpp"

#include "platform/text/utf8.hpp"

#include <stdexcept>

namespace lumox {
namespace {

// The characters that force an Exec argument into quotes. "=" is not in the
// standard's list, but the program's path may only hold it when quoted.
constexpr std::string_view execReserved = " \t\n\r\"'\\><~|&;$*?#()`=";

}  // namespace

std::string quoteExecArgument(std::string_view argument) {
    const bool quoted = argument.empty() || argument.find_first_of(execReserved) != std::string_view::npos;
    std::string out;
    if (quoted) out += '"';
    for (const char c : argument) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (quoted) out += '"';
    return out;
}

std::string escapeDesktopString(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        switch (const char c = value[i]) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case ' ': out += i == 0 ? "\\s" : " "; break;
            default: out += c;
        }
    }
    return out;
}

std::string autostartDesktopEntry(const std::filesystem::path& program) {
    const std::string path = program.string();
    if (!isValidUtf8(path)) throw std::invalid_argument("the program path is not UTF-8: " + repairUtf8(path));
    // TryExec makes the session skip the entry once the program is gone
    // (for example after the package was removed).
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.5\n"
           "Name=Lumox\n"
           "Exec=" +
           escapeDesktopString(quoteExecArgument(path)) +
           "\n"
           "TryExec=" +
           escapeDesktopString(path) +
           "\n"
           "Terminal=false\n";
}

}  // namespace lumox
