/*
 * Maps a request path from the web view to what is served for it: the configuration script, a file
 * of the front-end folder or the entry page. The path is decoded first, then cut into pieces and
 * joined again as a relative path, and only then put behind the folder. A path with a NUL is the
 * one case that is refused; other paths that name no file get the entry page.
 */
#include "app_core/static_assets.hpp"

#include <system_error>
#include <vector>

namespace lumox {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes every well-formed "%XX"; a malformed escape stays as it is.
std::string percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                // Decoded characters are not read again: "%2541" becomes "%41", not "A".
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

std::string lowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

constexpr std::string_view ossConfigScriptName = "lumox-oss-config.js";
constexpr std::string_view entryPage = "index.html";

}  // namespace

std::string mimeType(std::string_view extension) {
    const std::string key = lowerAscii(extension);
    if (key == "html") return "text/html";
    if (key == "js") return "application/javascript";
    if (key == "css") return "text/css";
    if (key == "svg") return "image/svg+xml";
    if (key == "png") return "image/png";
    if (key == "jpg" || key == "jpeg") return "image/jpeg";
    if (key == "json") return "application/json";
    return "application/octet-stream";
}

std::optional<std::string> relativeAssetPath(std::string_view requestPath) {
    // Decoding comes before the split, so "%2e%2e" and "%2f" are treated like ".." and "/".
    const std::string decoded = percentDecode(requestPath);
    if (decoded.find('\0') != std::string::npos) return std::nullopt;
    if (decoded.empty() || decoded == "/") return std::string(entryPage);

    std::string joined;
    std::size_t start = 0;
    while (start <= decoded.size()) {
        std::size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        const std::string_view piece = std::string_view(decoded).substr(start, end - start);
        // A ".." is dropped without going up: "/css/../app.js" becomes "css/app.js". As empty
        // pieces go too, the result never starts with "/", which would make the path join in
        // resolveAsset discard the dist folder.
        if (!piece.empty() && piece != "..") {
            if (!joined.empty()) joined.push_back('/');
            joined.append(piece);
        }
        start = end + 1;
    }
    return joined;
}

AssetAnswer resolveAsset(const std::filesystem::path& dist, std::string_view requestPath) {
    const std::optional<std::string> relative = relativeAssetPath(requestPath);
    if (!relative) return {};
    if (*relative == ossConfigScriptName) return {AssetAnswer::Kind::OSSConfigScript, {}, "application/javascript"};

    std::filesystem::path file = dist / *relative;
    std::error_code error;
    // Paths without an extension, such as "/settings", and files that do not exist get the entry
    // page. The overload with an error code makes a failed lookup count as missing instead of
    // throwing.
    if (!file.has_extension() || !std::filesystem::exists(file, error)) file = dist / entryPage;
    // Taken from the final choice, so a missing "app.js" is answered as text/html. The dot goes
    // because mimeType compares without it.
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return {AssetAnswer::Kind::File, file, mimeType(extension)};
}

}  // namespace lumox
