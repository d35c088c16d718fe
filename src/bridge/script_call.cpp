#include "bridge/script_call.hpp"

#include "platform/text/json_bounds.hpp"

namespace lumox {

std::optional<ScriptCall> readScriptCall(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    const auto id = body.find("id");
    const auto name = body.find("name");
    if (id == body.end() || !id->is_string() || name == body.end() || !name->is_string()) return std::nullopt;
    ScriptCall call{id->get<std::string>(), name->get<std::string>(), Json::array()};
    if (!jsonDepthWithin(body)) {
        call.nestedTooDeeply = true;
        return call;
    }
    if (const auto args = body.find("args"); args != body.end() && args->is_array()) call.args = *args;
    return call;
}

}  // namespace lumox
