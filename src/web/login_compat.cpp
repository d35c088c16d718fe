#include "web/login_compat.hpp"

#include "platform/text/json_bounds.hpp"
#include "platform/text/json_writer.hpp"
#include "platform/text/unicode_text.hpp"
#include "platform/vocabulary/setting_bool.hpp"

#include <string_view>

namespace lumox {
namespace {

bool isNonEmptyText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() && !found->get_ref<const std::string&>().empty();
}

std::optional<std::string> textValue(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}


}  // namespace

std::string xboardLoginCompatBody(const std::string& body) {
    Json answer = parseJsonWithinDepth(body);
    if (answer.is_discarded() || !answer.is_object()) return body;

    const auto dataEntry = answer.find("data");
    std::optional<Json> data;
    if (dataEntry != answer.end() && dataEntry->is_object()) data = *dataEntry;
    const auto status = textValue(answer, "status");

    const bool isSuccess = status && lowercased(*status) == "success";
    const bool hasToken = data && isNonEmptyText(*data, "token");
    const bool hasAuthData = data && isNonEmptyText(*data, "auth_data");
    if (!isSuccess && !hasToken && !hasAuthData) return body;

    const std::string message = textValue(answer, "message").value_or(textValue(answer, "msg").value_or("success"));
    answer["status"] = "success";
    answer["success"] = true;
    answer["ret"] = 1;
    answer["code"] = 0;
    answer["error_code"] = 0;
    answer["msg"] = message;
    answer["message"] = message;

    if (data) {
        if (const auto admin = data->find("is_admin"); admin != data->end()) {
            if (const auto flag = settingBool(*admin)) {
                *admin = *flag ? 1 : 0;
                answer["data"] = *data;
            }
        }
        for (const char* key : {"token", "auth_data", "is_admin"}) {
            if (const auto value = data->find(key); value != data->end()) answer[key] = *value;
        }
    }

    if (auto text = writeJsonText(answer)) return std::move(*text);
    return body;
}


}  // namespace lumox
