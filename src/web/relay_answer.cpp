#include "web/relay_answer.hpp"

#include "platform/http/address_parts.hpp"
#include "platform/http/http_status_text.hpp"
#include "platform/text/utf8.hpp"
#include "web/login_compat.hpp"

#include <algorithm>
#include <vector>

namespace lumox {
namespace {

// Header bytes that are not UTF-8 are read as ISO Latin 1, HTTP's historical
// header charset, so that every field reaches the page as text.
std::string headerBytesAsText(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string text;
    for (const char c : bytes) appendUtf8(text, static_cast<unsigned char>(c));
    return text;
}

// Every received field, name and value as text; repeated fields (names
// compared without case) are joined with ", " under the first spelling.
Json responseHeaders(const HttpHeaders& fields) {
    Json headers = Json::object();
    std::vector<std::string> names;
    for (const auto& [rawName, rawValue] : fields) {
        const std::string name = headerBytesAsText(rawName);
        const std::string value = headerBytesAsText(rawValue);
        auto known = std::find_if(names.begin(), names.end(), [&](const std::string& seen) { return equalsIgnoringASCIICase(seen, name); });
        if (known == names.end()) {
            names.push_back(name);
            headers[name] = value;
        } else {
            std::string& joined = headers[*known].get_ref<std::string&>();
            joined += ", " + value;
        }
    }
    return headers;
}

}  // namespace

Json responseRecord(long status, std::string_view statusText, Json headers, std::string body) {
    return Json{{"status", status}, {"statusText", statusText}, {"headers", std::move(headers)}, {"body", std::move(body)}};
}

Json relayAnswerRecord(HttpResponse response, bool isLogin) {
    const long status = response.status == 0 ? 200 : response.status;
    std::string body = isValidUtf8(response.body) ? std::move(response.body) : std::string();
    if (isLogin) body = xboardLoginCompatBody(body);
    return responseRecord(status, httpStatusText(status), responseHeaders(response.headers), std::move(body));
}

}  // namespace lumox
