/*
 * Measures how deep JSON nests with a work list or a counter instead of recursion, so the check
 * itself cannot run out of stack. Parsing puts the text check first, and the parser never sees
 * text that is too deep.
 */
#include "platform/text/json_bounds.hpp"

#include <utility>
#include <vector>

namespace lumox {

bool jsonDepthWithin(const Json& value, std::size_t limit) {
    // Each entry pairs a value with the number of containers around it.
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured()) continue;
        // With a limit of 1, [] passes at depth 1, while the inner array of [[]] reaches 2 and
        // fails.
        if (depth + 1 > limit) return false;
        for (const auto& element : *current) pending.emplace_back(&element, depth + 1);
    }
    return true;
}

bool jsonTextDepthWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > limit) return false;
                break;
            case ']':
            case '}':
                // A surplus closing bracket is ignored, as the unsigned depth would wrap below 0.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

Json parseJsonWithinDepth(std::string_view text) {
    if (!jsonTextDepthWithin(text)) return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

}  // namespace lumox
