#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumox::standin {

// A request's input as the panel's framework sees it: the query, a
// URL-encoded form body and a JSON object body merged (the body wins). Values
// are trimmed except passwords, and empty values count as absent.
class RequestInput {
public:
    explicit RequestInput(const httplib::Request& request);

    std::optional<std::string> get(const std::string& name) const;

private:
    std::map<std::string, std::string> values_;
};

// A JSON answer as the panel writes it (see php_json.hpp).
void sendJson(httplib::Response& response, int status, const nlohmann::ordered_json& body);
// The envelope of the panel's own answers: success (200, "操作成功") with the
// data, or fail with the message and the given HTTP status.
void sendSuccess(httplib::Response& response, nlohmann::ordered_json data);
void sendFail(httplib::Response& response, int status, const std::string& message);

// The framework's form-validation answer: HTTP 422 with the first message
// (and how many more there are) and every message by field.
void sendValidationErrors(httplib::Response& response,
                          const std::vector<std::pair<std::string, std::string>>& fieldMessages);

// The framework's answer to an error it did not expect: HTTP 500.
void sendServerError(httplib::Response& response);

// The framework's answers to an address no route serves, and to a known
// address asked with a method it does not take.
void sendRouteNotFound(httplib::Response& response, const std::string& path);
void sendMethodNotAllowed(httplib::Response& response, const std::string& method, const std::string& path,
                          const std::vector<std::string>& allowedMethods);

}  // namespace lumox::standin
