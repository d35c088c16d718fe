/*
 * Writes native values as script text and wraps them in the calls that settle a page request. Ids,
 * messages and text answers go through the same string escaping, so quotes and line breaks in them
 * cannot end the literal early. Other values take the form the page expects, with null as the
 * fallback.
 */
#include "bridge/literals.hpp"

#include "platform/text/utf8.hpp"

#include <cstdio>

namespace lumox {

std::string jsStringLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    std::size_t position = 0;
    while (position < text.size()) {
        const char c = text[position];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t start = position;
            const char32_t scalar = decodeUtf8(text, position);
            // JSON allows U+2028 and U+2029 raw inside a string, but older script engines treat
            // them as line ends there, so both are escaped.
            if (scalar == 0x2028) {
                out += "\\u2028";
            } else if (scalar == 0x2029) {
                // decodeUtf8 has moved position past the sequence. A genuine U+FFFD takes three
                // bytes and is copied below; a length of one marks a byte that could not be
                // decoded.
                out += "\\u2029";
            } else if (scalar == 0xFFFD && position - start == 1) {
                appendUtf8(out, scalar);  // ill-formed byte: written as U+FFFD
            } else {
                out.append(text.substr(start, position - start));
            }
            continue;
        }
        ++position;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string jsonLiteral(const Json& value) {
    if (value.is_string()) return jsStringLiteral(value.get_ref<const std::string&>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) {
        // The double serves only for the two comparisons: 1.0 gives true, while 2 goes to
        // numberText in its original form.
        const double number = value.get<double>();
        if (number == 0.0) return "false";
        if (number == 1.0) return "true";
        return numberText(value);
    }
    if (value.is_array() || value.is_object()) {
        // If writeJsonText gives no text, the value ends up as null below.
        if (auto text = writeJsonText(value)) return *text;
    }
    return "null";
}

std::string resolveScript(std::string_view id, const Json& result) { return resolveScriptWithLiteral(id, jsonLiteral(result)); }

std::string resolveScriptWithLiteral(std::string_view id, std::string literal) {
    constexpr std::string_view head = "window.__nativeBridgeResolve && window.__nativeBridgeResolve(";
    const std::string opening = std::string(head) + jsStringLiteral(id) + ", ";
    // With id 7 and literal true, the script ends in __nativeBridgeResolve("7", true);
    literal.insert(0, opening);
    literal.append(");");
    return literal;
}

std::string rejectScript(std::string_view id, std::string_view message) {
    return "window.__nativeBridgeReject && window.__nativeBridgeReject(" + jsStringLiteral(id) + ", " +
           jsStringLiteral(message) + ");";
}

}  // namespace lumox
