#include "php_json.hpp"

#include "text.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace lumox::standin {
namespace {

void appendEscape(std::string& out, char32_t unit) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xf];
}

void appendString(std::string& out, const std::string& text) {
    out += '"';
    std::size_t index = 0;
    while (index < text.size()) {
        const char32_t point = nextCodePoint(text, index);
        switch (point) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'/': out += "\\/"; break;
        case U'\b': out += "\\b"; break;
        case U'\f': out += "\\f"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        case U'\t': out += "\\t"; break;
        default:
            if (point < 0x20) {
                appendEscape(out, point);
            } else if (point < 0x80) {
                out += static_cast<char>(point);
            } else if (point < 0x10000) {
                appendEscape(out, point);
            } else {
                appendEscape(out, 0xd800 + ((point - 0x10000) >> 10));
                appendEscape(out, 0xdc00 + ((point - 0x10000) & 0x3ff));
            }
        }
    }
    out += '"';
}

// PHP (serialize_precision -1) writes the shortest digits that read back to
// the same double, in plain notation for decimal exponents from -4 to 16 and
// as d.ddde+X otherwise, with ".0" when no fraction is left.
void appendFloat(std::string& out, double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("json_encode cannot write INF or NAN");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const auto e = scientific.find('e');
    std::string mantissa = scientific.substr(0, e);
    const int exponent = std::stoi(scientific.substr(e + 1));
    const bool negative = mantissa.front() == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    if (negative) out += '-';
    if (exponent < -4 || exponent > 16) {
        out += digits.substr(0, 1);
        out += '.';
        out += digits.size() > 1 ? digits.substr(1) : "0";
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
        return;
    }
    if (exponent < 0) {
        out += "0.";
        out += std::string(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits + std::string(whole - digits.size(), '0') + ".0";
    } else {
        out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
}

void append(std::string& out, const nlohmann::ordered_json& value) {
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::null: out += "null"; break;
    case nlohmann::ordered_json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case nlohmann::ordered_json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case nlohmann::ordered_json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case nlohmann::ordered_json::value_t::number_float: appendFloat(out, value.get<double>()); break;
    case nlohmann::ordered_json::value_t::string: appendString(out, value.get_ref<const std::string&>()); break;
    case nlohmann::ordered_json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ',';
            first = false;
            append(out, item);
        }
        out += ']';
        break;
    }
    case nlohmann::ordered_json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first) out += ',';
            first = false;
            appendString(out, key);
            out += ':';
            append(out, item);
        }
        out += '}';
        break;
    }
    default: throw std::invalid_argument("json_encode cannot write binary values");
    }
}

}  // namespace

std::string phpJsonEncode(const nlohmann::ordered_json& value) {
    std::string out;
    append(out, value);
    return out;
}

}  // namespace lumox::standin
