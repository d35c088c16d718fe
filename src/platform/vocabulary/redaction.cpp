/*
 * Masks secrets in text and JSON before a preview of them is logged. One set of rules goes by key
 * name and replaces the whole value; the other goes by address patterns and rewrites parts of a
 * text. bridgeArgsPreview applies the key rules first, even inside strings that hold JSON or a
 * form body, then the address rules, and cuts to length last. The functions return new values and
 * leave their input alone; what calls share is a table of compiled expressions, built on first use
 * and constant afterwards.
 */
#include "platform/vocabulary/redaction.hpp"

#include "platform/text/json_bounds.hpp"
#include "platform/text/unicode_text.hpp"
#include "platform/text/utf8.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace lumox {
namespace {

// White space as the platform's regular expressions see it: ASCII controls
// \t \n \v \f \r, NEL, and every Unicode space separator.
#define LUMOX_SPACE "\\t\\n\\x{0B}\\f\\r\\x{85}\\p{Z}"

struct UrlRule {
    // Text every match contains; a line without it skips the expression.
    std::string_view anchor;
    // RE2 objects cannot be copied, so the table has to build each one in place.
    RE2 pattern;
    std::string replacement;
};

// The storage rule comes first and swallows the whole address, so the later rules find nothing
// left of it. A new rule needs an anchor that occurs literally in every possible match, or
// redactURLString would skip lines it should change.
const std::array<UrlRule, 5>& urlRules() {
    static const std::array<UrlRule, 5> rules = {{
        {"//", RE2("(https?:)?//[^" LUMOX_SPACE "\"']*(?:oss|aliyuncs)[^" LUMOX_SPACE "\"']*"), "[oss-url]"},
        {"token=", RE2("token=[^&#" LUMOX_SPACE "]+"), "token=***"},
        {"verify=", RE2("verify=[^&#" LUMOX_SPACE "]+"), "verify=***"},
        {"/s/", RE2("/s/[A-Za-z0-9._~-]+"), "/s/***"},
        // A password in an address's user part ("//user:password@host").
        {"@", RE2("(//[^/?#@:" LUMOX_SPACE "\"']*):[^/?#@" LUMOX_SPACE "\"']*@"), "\\1:***@"},
    }};
    return rules;
}

// Bytes outside A to Z pass unchanged, multi-byte UTF-8 included, and no locale is involved.
std::string lowercasedAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // An escape counts only with two hex digits after it: "%5F" gives 5 * 16 + 15 = 95, an
        // underscore, while "%zz" or a trailing "%5" stays as written.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return out;
}

// A form body: name=value pairs joined by "&", every pair with a name.
bool looksLikeFormBody(std::string_view text) {
    if (text.find('=') == std::string_view::npos) return false;
    std::size_t start = 0;
    // The bound is inclusive so that an empty last pair is seen too: "a=1&" is turned down because
    // nothing follows the "&". The strictness keeps ordinary prose with an "=" in it from being
    // treated as a form.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('&', start), text.size());
        const std::string_view pair = text.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0) return false;
        if (pair.find_first_of(" \t\r\n") != std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

// Expects text that passed looksLikeFormBody, so every pair has an "=". "token=abc&x=1" becomes
// "token=***&x=1".
std::string redactFormBody(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('&', start), text.size());
        const std::string_view pair = text.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!out.empty() || start > 0) out.push_back('&');
        // The name is decoded only for the comparison and written back as it came: "%74oken=x" is
        // recognised as token and becomes "%74oken=***".
        if (isSensitiveKey(percentDecoded(pair.substr(0, equals)))) {
            out.append(pair.substr(0, equals + 1));
            out.append("***");
        } else {
            out.append(pair);
        }
        start = end + 1;
    }
    return out;
}

// Key redaction that also reaches into texts carrying JSON or a form body.
Json redactStructured(const Json& value) {
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, element] : value.items())
            out[key] = isSensitiveKey(key) ? Json("***") : redactStructured(element);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value) out.push_back(redactStructured(element));
        return out;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        const auto first = text.find_first_not_of(" \t\r\n");
        // A text that opens like JSON but does not parse, or cannot be written again, falls
        // through to the form test.
        if (first != std::string::npos && (text[first] == '{' || text[first] == '[')) {
            Json parsed = parseJsonWithinDepth(text);
            if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array())) {
                if (auto written = writeJsonText(redactStructured(parsed))) return *written;
            }
        }
        if (looksLikeFormBody(text)) return redactFormBody(text);
    }
    return value;
}

}  // namespace

bool isSensitiveKey(std::string_view key) {
    static constexpr std::array<std::string_view, 5> keys = {"token", "auth_data", "authorization", "subscribe_url",
                                                             "password"};
    // 13 is the length of the longest listed keys, "authorization" and "subscribe_url". The test
    // spares long keys the copy below; adding a longer key means raising it.
    if (key.size() > 13) return false;
    const std::string lower = lowercasedAscii(key);
    return std::find(keys.begin(), keys.end(), lower) != keys.end();
}

// Anchors are looked up in the text as rewritten so far, so each rule sees the result of the ones
// before it. "//user:pw@host" becomes "//user:***@host".
std::string redactURLString(std::string_view text) {
    std::string out(text);
    for (const auto& rule : urlRules())
        if (out.find(rule.anchor) != std::string::npos) RE2::GlobalReplace(&out, rule.pattern, rule.replacement);
    return out;
}

// Unlike redactStructured, this leaves strings under other keys as they are, even when they hold
// JSON themselves.
Json redactJSON(const Json& value) {
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, element] : value.items()) out[key] = isSensitiveKey(key) ? Json("***") : redactJSON(element);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value) out.push_back(redactJSON(element));
        return out;
    }
    return value;
}

Json redactURLs(const Json& value) {
    if (value.is_string()) return redactURLString(value.get_ref<const std::string&>());
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, element] : value.items()) out[key] = redactURLs(element);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value) out.push_back(redactURLs(element));
        return out;
    }
    return value;
}

std::string readableRendering(const Json& value) {
    // Checked first because writing a nested value goes down level by level, and the depth of the
    // input is not known here.
    if (!jsonDepthWithin(value)) return "(a value nested too deeply to show)";
    if (auto text = writeJsonFragment(value)) return *text;
    // The replace handler makes dump put U+FFFD in place of ill-formed UTF-8 instead of throwing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string bridgeArgsPreview(const Json& args) {
    if (args.is_array() && args.empty()) return {};
    // The redaction functions recurse once per level, so a value nested too deeply must not reach
    // them; it gets the fixed text of readableRendering.
    if (!jsonDepthWithin(args)) return readableRendering(args);
    const Json safe = redactURLs(redactStructured(args));
    // The cut comes after redaction, because a shortened JSON text could no longer be parsed for
    // its keys.
    if (auto text = writeJsonText(safe)) return firstCharacters(*text, argsPreviewLimit);
    return firstCharacters(readableRendering(safe), argsPreviewLimit);
}

std::string redactedJSONPreview(std::string_view text) {
    if (!isValidUtf8(text)) return firstCharacters(text, bodyPreviewLimit);
    Json parsed = parseJsonWithinDepth(text);
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) return firstCharacters(text, bodyPreviewLimit);
    auto written = writeJsonText(redactJSON(parsed));
    if (!written) return firstCharacters(text, bodyPreviewLimit);
    return firstCharacters(*written, bodyPreviewLimit);
}

}  // namespace lumox
