/*
 * Reduces a core's captured output to the one message that best tells why it ended. Lines are
 * scanned from the newest back, first for a fatal one and then for one with visible text, and the
 * chosen line is cut down to its msg field.
 */
#include "runtime/core_exit_reason.hpp"

#include <optional>
#include <vector>

namespace lumox {
namespace {

// A Go-quoted text (strconv.Quote) read back; the escapes a message holds
// in practice are undone, any other stays as written.
std::string unquoted(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        const char c = quoted[i];
        // The caller has already dropped the opening quote, so the first unescaped quote closes
        // the value and later fields are left out.
        if (c == '"') break;
        // A backslash at the very end has nothing to escape; keeping it as written also keeps the
        // read below in range.
        if (c != '\\' || i + 1 == quoted.size()) {
            out.push_back(c);
            continue;
        }
        const char escaped = quoted[++i];
        switch (escaped) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case '"':
            case '\\': out.push_back(escaped); break;
            default:
                out.push_back('\\');
                out.push_back(escaped);
        }
    }
    return out;
}

std::optional<std::string> lastNonEmpty(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->find_first_not_of(" \t") != std::string::npos) return *line;
    return std::nullopt;
}

}  // namespace

std::string logrusMessage(std::string_view line) {
    std::size_t field = line.find(" msg=");
    if (field == std::string_view::npos) {
        if (!line.starts_with("msg=")) return std::string(line);
        field = 0;
    } else {
        field += 1;
    }
    const std::string_view value = line.substr(field + 4);
    if (value.starts_with('"')) return unquoted(value.substr(1));
    // An unquoted value ends at the next space or, as find then gives npos, with the line:
    // "msg=done level=info" yields "done".
    return std::string(value.substr(0, value.find(' ')));
}

std::string coreExitReason(const LaunchedOutput& output) {
    for (auto line = output.outputTail.rbegin(); line != output.outputTail.rend(); ++line)
        if (line->find("level=fatal") != std::string::npos) return logrusMessage(*line);
    if (auto line = lastNonEmpty(output.errorTail)) return logrusMessage(*line);
    if (auto line = lastNonEmpty(output.outputTail)) return logrusMessage(*line);
    return {};
}

}  // namespace lumox
