#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace lumox::standin {

// The locale an answer is written in: the request's content-language header
// as it stands, else the panel's own zh-CN (Xboard app/Http/Middleware/Language.php,
// config/app.php).
std::string requestLocale(const httplib::Request& request);

// The panel's __(key): the text for `key` in the locale's language file,
// else in zh-CN's, as Laravel falls back (Xboard resources/lang/*.json). Only
// the messages the stand-in sends are known; `key` is the English text. A
// ":minute" placeholder is left for the caller.
std::string translated(const std::string& locale, std::string_view key);

}  // namespace lumox::standin
