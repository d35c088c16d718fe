#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumox {

// The MIME type served for a file name extension (compared lower-cased;
// without the dot).
std::string mimeType(std::string_view extension);

// The path inside the front-end folder that a "lumoxnative" request path
// names: percent-decoded, split at "/", empty and ".." pieces dropped,
// joined with "/"; "/" and the empty path name "index.html". Nothing when
// the decoded path holds a NUL.
std::optional<std::string> relativeAssetPath(std::string_view requestPath);

// What the scheme handler answers for one request path.
struct AssetAnswer {
    enum class Kind { OSSConfigScript, File, Refused };
    Kind kind = Kind::Refused;
    std::filesystem::path file;  // for Kind::File: the file to read
    std::string mime;            // the MIME type of the answer
};

// The answer for `requestPath` over the front-end folder `dist`: the OSS
// configuration script at the top level, the named file when it has an
// extension and exists, else the entry page "index.html".
AssetAnswer resolveAsset(const std::filesystem::path& dist, std::string_view requestPath);

}  // namespace lumox
