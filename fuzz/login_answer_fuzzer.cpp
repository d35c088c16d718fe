// libFuzzer target: the login-answer rewrite and the relay's answer record.
// The input's first two bytes give a status and a header field is cut from
// the rest, which is the answer body. A rewritten login answer is a JSON
// object marked as a success; the record always writes as an answer literal
// (never null); the body's log preview is made without a fault.

#include "bridge/literals.hpp"
#include "fuzz_folder.hpp"
#include "platform/text/json_bounds.hpp"
#include "platform/vocabulary/redaction.hpp"
#include "web/login_compat.hpp"
#include "web/relay_answer.hpp"

#include <cstdint>
#include <string>
#include <string_view>

using lumox_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const long status = (data[0] << 8 | data[1]) % 1000;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);

    const std::string body(rest);
    const std::string rewritten = lumox::xboardLoginCompatBody(body);
    if (rewritten != body) {
        const lumox::Json answer = lumox::parseJsonWithinDepth(rewritten);
        require(answer.is_object(), "a rewritten login answer that is not an object");
        require(answer["status"] == "success" && answer["success"] == true && answer["code"] == 0,
                "a rewritten login answer not marked as a success");
    }

    lumox::HttpResponse response;
    response.status = status;
    const std::size_t split = rest.find('\n');
    if (split != std::string_view::npos) {
        const std::string_view field = rest.substr(0, split);
        const std::size_t colon = field.find(':');
        response.headers.emplace_back(std::string(field.substr(0, colon)),
                                      colon == std::string_view::npos ? std::string() : std::string(field.substr(colon + 1)));
        response.headers.emplace_back("Set-Cookie", "a=1");
        response.headers.emplace_back("set-cookie", std::string(field));
    }
    response.body = body;
    for (const bool isLogin : {true, false}) {
        const lumox::Json record = lumox::relayAnswerRecord(response, isLogin);
        require(record["status"].get<long>() == (status == 0 ? 200 : status), "the record's status changed");
        require(lumox::jsonLiteral(record) != "null", "a record the answer cannot carry");
    }
    (void)lumox::redactedJSONPreview(body);
    return 0;
}
