/*
 * Turns a Json value into text by one recursive walk that appends to a single buffer, and holds
 * the string and number formatting that the walk relies on. The form is picked by the value's
 * type, and arrays and objects recurse into their children with the depth one higher. A false from
 * any level stops the walk, and the entry points then return nothing, so a half-written buffer
 * never reaches their caller. A Writer serves one value, because taking its text moves the buffer
 * out.
 */
#include "platform/text/json_writer.hpp"

#include "platform/text/json_bounds.hpp"
#include "platform/text/utf8.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace lumox {
namespace {

class Writer {
public:
    explicit Writer(JsonStyle style) : style_(style) {}

    // `depth` counts the containers around the value, 0 at the top; it drives both the indentation
    // and the nesting limit.
    bool write(const Json& value, int depth) {
        switch (value.type()) {
            case Json::value_t::null: out_ += "null"; return true;
            case Json::value_t::boolean: out_ += value.get<bool>() ? "true" : "false"; return true;
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
            case Json::value_t::number_float: {
                // std::to_chars would give "nan" or "inf" here, which is not JSON, so these values
                // must be refused before numberText.
                if (value.is_number_float() && !std::isfinite(value.get<double>())) return false;
                out_ += numberText(value);
                return true;
            }
            case Json::value_t::string: return writeString(value.get_ref<const std::string&>());
            case Json::value_t::array: return writeArray(value, depth);
            case Json::value_t::object: return writeObject(value, depth);
            // Binary and discarded values have no JSON text.
            default: return false;
        }
    }

    std::string take() { return std::move(out_); }

private:
    bool writeString(const std::string& text) { return appendJsonString(out_, text); }

    void newline(int depth) {
        if (style_ != JsonStyle::Pretty) return;
        out_.push_back('\n');
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    bool writeArray(const Json& array, int depth) {
        // Tested before recursing, so the limit also bounds the call stack. With a limit of 3,
        // "[[[]]]" passes at depths 0, 1 and 2, and a fourth level fails.
        if (static_cast<std::size_t>(depth) >= jsonDepthLimit) return false;
        out_.push_back('[');
        bool first = true;
        for (const auto& element : array) {
            if (!first) out_.push_back(',');
            first = false;
            newline(depth + 1);
            if (!write(element, depth + 1)) return false;
        }
        // An empty array stays "[]" in Pretty style too; otherwise the bracket lines up with the
        // array's own depth.
        if (!array.empty()) newline(depth);
        out_.push_back(']');
        return true;
    }

    bool writeObject(const Json& object, int depth) {
        if (static_cast<std::size_t>(depth) >= jsonDepthLimit) return false;
        out_.push_back('{');
        bool first = true;
        // Json keeps its members in a std::map, so this iteration is what gives the sorted keys.
        for (const auto& [key, element] : object.items()) {
            if (!first) out_.push_back(',');
            first = false;
            newline(depth + 1);
            if (!writeString(key)) return false;
            out_ += style_ == JsonStyle::Pretty ? " : " : ":";
            if (!write(element, depth + 1)) return false;
        }
        if (!object.empty()) newline(depth);
        out_.push_back('}');
        return true;
    }

    JsonStyle style_;
    std::string out_;
};

}  // namespace

namespace {

// The bytes a string holds that the writer escapes.
constexpr std::array<bool, 256> escapedBytes = [] {
    std::array<bool, 256> escaped{};
    for (int c = 0; c < 0x20; ++c) escaped[static_cast<std::size_t>(c)] = true;
    for (const char c : {'"', '\\', '/'}) escaped[static_cast<unsigned char>(c)] = true;
    return escaped;
}();

}  // namespace

void appendValidJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    // For a/b the slash at index 1 flushes "a", moves `plain` to 2 and adds "\/"; the append after
    // the loop brings the remaining "b".
    std::size_t plain = 0;  // start of the run of bytes written as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!escapedBytes[static_cast<unsigned char>(c)]) continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            }
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out.push_back('"');
}

bool appendJsonString(std::string& out, std::string_view text) {
    if (!isValidUtf8(text)) return false;
    appendValidJsonString(out, text);
    return true;
}

std::string numberText(const Json& number) {
    // Must come first: is_number_integer() is also true for unsigned values, and
    // 18446744073709551615 read as int64_t would print as -1.
    if (number.is_number_unsigned()) return std::to_string(number.get<std::uint64_t>());
    if (number.is_number_integer()) return std::to_string(number.get<std::int64_t>());
    const double value = number.get<double>();
    char buffer[64];
    // Without a precision to_chars gives the shortest text that reads back the same: 0.1 stays
    // "0.1" and 1.0 becomes "1".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

std::optional<std::string> writeJsonText(const Json& value, JsonStyle style) {
    if (!value.is_array() && !value.is_object()) return std::nullopt;
    Writer writer(style);
    if (!writer.write(value, 0)) return std::nullopt;
    return writer.take();
}

std::optional<std::string> writeJsonFragment(const Json& value) {
    Writer writer(JsonStyle::Compact);
    if (!writer.write(value, 0)) return std::nullopt;
    return writer.take();
}

}  // namespace lumox
