#include "routes.hpp"

namespace lumox::standin {
namespace {

// The version the demo serves: the client's own, so the demo never offers an
// update; tests serve their own documents.
constexpr const char* servedVersion = "5.1.0";

// These are read by the front-end's own script from its page, another origin.
void sendOpenJson(httplib::Response& response, const nlohmann::ordered_json& body) {
    sendJson(response, 200, body);
    response.set_header("Access-Control-Allow-Origin", "*");
}

nlohmann::ordered_json linuxPackage(const Call& call) {
    return {{"version", servedVersion}, {"download_url", call.baseUrl + "/download/lumox-linux-x86_64.tar.gz"}};
}

}  // namespace

void addOssRoutes(Router& router) {
    router.add("GET", "/oss/lumox-config.json", Access::Anyone, [](const Call& call, httplib::Response& response) {
        sendOpenJson(response, {{"api", call.baseUrl},
                                {"version", servedVersion},
                                {"update",
                                 {{"check_url", call.baseUrl + "/oss/update/{platform}.json?version={version}"},
                                  {"download_url", call.baseUrl + "/download/"}}}});
    });
    router.addPrefix("GET", "/oss/update/", [](const Call& call, httplib::Response& response) {
        sendOpenJson(response, {{"data", {{"force_update", false}, {"linux", linuxPackage(call)}}}});
    });
    router.add("GET", "/api/v1/client/update", Access::Anyone, [](const Call& call, httplib::Response& response) {
        sendOpenJson(response, {{"data", {{"message", "Lumox " + std::string(servedVersion)}, {"linux", linuxPackage(call)}}}});
    });
    router.add("GET", "/api/v1/client/app/getVersion", Access::Anyone, [](const Call& call, httplib::Response& response) {
        sendOpenJson(response, {{"data",
                                 {{"windows_version", servedVersion},
                                  {"windows_download_url", call.baseUrl + "/download/lumox-windows.exe"},
                                  {"macos_version", servedVersion},
                                  {"macos_download_url", call.baseUrl + "/download/lumox-macos.dmg"},
                                  {"linux", linuxPackage(call)}}}});
    });
}

}  // namespace lumox::standin
