#pragma once

#include "bridge/command_table.hpp"
#include "platform/diagnostic_log.hpp"
#include "web/external_opener.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace lumox {

// The address "openExternal" hands to the opener: the text trimmed of
// Unicode white space and line breaks, "https:" put before a scheme-relative
// "//…", then accepted only when it is an absolute URI (RFC 3986 syntax)
// with the scheme http, https or mailto in any case. Nothing otherwise.
std::optional<std::string> externalAddress(std::string_view text);

// Opens web and mail addresses from the page in the user's default browser
// or mail program, through the platform's opener, which gets the address as
// its only argument, no shell.
class ExternalLinks {
public:
    ExternalLinks(ExternalOpener opener, DiagnosticLog& log);

    // The "openExternal" handler. Rejects with 20 "missing external URL" when
    // the first argument is not text and with 21 "invalid external URL" when
    // it is no acceptable address; otherwise resolves with whether the opener
    // succeeded (exit status 0), from a thread of its own.
    void openExternal(const Json& args, Resolve resolve, Reject reject);

private:
    ExternalOpener opener_;
    DiagnosticLog& log_;
};

}  // namespace lumox
