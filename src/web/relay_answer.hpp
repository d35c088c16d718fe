#pragma once

#include "platform/http/http_session.hpp"
#include "platform/text/json_writer.hpp"

#include <string>
#include <string_view>

namespace lumox {

// The plain response record the page receives for a relayed request:
// { status, statusText, headers, body }.
Json responseRecord(long status, std::string_view statusText, Json headers, std::string body);

// The record for an HTTP answer: status 0 reads as 200, header bytes that
// are not UTF-8 as ISO Latin 1 (repeated fields joined with ", "), a body
// that is not UTF-8 as empty text, and a login answer (`isLogin`) rewritten
// for the front-end.
Json relayAnswerRecord(HttpResponse response, bool isLogin);

}  // namespace lumox
