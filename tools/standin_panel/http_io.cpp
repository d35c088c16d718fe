#include "http_io.hpp"

#include "php_json.hpp"
#include "text.hpp"

namespace lumox::standin {
namespace {

using Json = nlohmann::ordered_json;

// The framework leaves passwords untrimmed.
bool keepsSpaces(const std::string& name) {
    return name == "password" || name == "password_confirmation" || name == "current_password";
}

// The framework names a route by its path without the outer slashes.
std::string routeName(const std::string& path) {
    const auto first = path.find_first_not_of('/');
    return first == std::string::npos ? "/" : path.substr(first, path.find_last_not_of('/') - first + 1);
}

std::string inputText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return value.dump();
}

}  // namespace

RequestInput::RequestInput(const httplib::Request& request) {
    // cpp-httplib puts the query and a URL-encoded body into `params`.
    for (const auto& [name, value] : request.params) values_[name] = value;
    if (request.get_header_value("Content-Type").find("json") != std::string::npos) {
        const Json body = Json::parse(request.body, nullptr, false);
        if (body.is_object())
            for (const auto& [name, value] : body.items())
                if (value.is_primitive() && !value.is_null()) values_[name] = inputText(value);
    }
    for (auto& [name, value] : values_)
        if (!keepsSpaces(name)) value = trimmed(value);
}

std::optional<std::string> RequestInput::get(const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

void sendJson(httplib::Response& response, int status, const nlohmann::ordered_json& body) {
    response.status = status;
    response.set_header("Cache-Control", "no-cache, private");
    response.set_content(phpJsonEncode(body), "application/json");
}

void sendSuccess(httplib::Response& response, nlohmann::ordered_json data) {
    sendJson(response, 200,
             Json{{"status", "success"}, {"message", "操作成功"}, {"data", std::move(data)}, {"error", nullptr}});
}

void sendFail(httplib::Response& response, int status, const std::string& message) {
    sendJson(response, status, Json{{"status", "fail"}, {"message", message}, {"data", nullptr}, {"error", nullptr}});
}

void sendValidationErrors(httplib::Response& response,
                          const std::vector<std::pair<std::string, std::string>>& fieldMessages) {
    Json errors = Json::object();
    for (const auto& [field, message] : fieldMessages) errors[field].push_back(message);
    std::string summary = fieldMessages.front().second;
    if (const std::size_t more = fieldMessages.size() - 1; more > 0)
        summary += " (and " + std::to_string(more) + (more == 1 ? " more error)" : " more errors)");
    sendJson(response, 422, Json{{"message", summary}, {"errors", errors}});
}

void sendServerError(httplib::Response& response) {
    sendJson(response, 500, Json{{"message", "遇到了些问题，我们正在进行处理"}});
}

void sendRouteNotFound(httplib::Response& response, const std::string& path) {
    sendJson(response, 404, Json{{"message", "The route " + routeName(path) + " could not be found."}});
}

void sendMethodNotAllowed(httplib::Response& response, const std::string& method, const std::string& path,
                          const std::vector<std::string>& allowedMethods) {
    std::string allowed;
    for (const std::string& name : allowedMethods) allowed += (allowed.empty() ? "" : ", ") + name;
    sendJson(response, 405,
             Json{{"message", "The " + method + " method is not supported for route " + routeName(path) +
                                  ". Supported methods: " + allowed + "."}});
}

}  // namespace lumox::standin
