#pragma once

#include "platform/vocabulary/completion.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "web/external_opener.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumox {

// The address "openExternal" hands to the opener: the text trimmed of
// Unicode white space and line breaks, "https:" put before a scheme-relative
// "//…", then accepted only when it is an absolute URI (RFC 3986 syntax)
// with the scheme http, https or mailto in any case. Nothing otherwise.
std::optional<std::string> externalAddress(std::string_view text);

// The file: address of a folder: its absolute, normalised path with each part
// percent-encoded, ending in "/".
std::string folderAddress(const std::filesystem::path& folder);

// Opens web and mail addresses from the page in the user's default browser
// or mail program, through the platform's opener, which gets the address as
// its only argument, no shell.
class ExternalLinks {
public:
    ExternalLinks(ExternalOpener opener, DiagnosticLog& log);

    // Opens `text` when it is an acceptable address (see externalAddress):
    // comes to whether the opener succeeded (exit status 0), from a thread
    // of its own, or at once to 21 "invalid external URL".
    void openExternal(std::string_view text, std::function<void(Outcome<bool>)> completion);
    // Opens one of the app's own folders (never a path from the page) in
    // the file manager: a file: address of its absolute path, each part
    // percent-encoded.
    void openFolder(const std::filesystem::path& folder, std::function<void(Outcome<bool>)> completion);

private:
    ExternalOpener opener_;
    DiagnosticLog& log_;
};

}  // namespace lumox
