// getCoreInfo: which core answers on the controller port, as the page
// needs to know before it says the traffic is protected.
#include "support/bridge_harness.hpp"
#include "support/fake_http_server.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;
using lumox::testing::FakeHttpServer;

TEST(CoreCommands, CoreInfoTellsTheStandInFromARealCore) {
    const struct {
        const char* label;
        std::optional<std::string> versionBody;  // none: nothing listens
        int status;
        Json expected;
    } cases[] = {
        // mihomo hub/route/server.go: {"meta": C.Meta, "version": C.Version}
        {"a real core", R"({"meta":true,"version":"v1.19.3"})", 200, {{"kind", "mihomo"}, {"version", "v1.19.3"}}},
        {"the stand-in", R"j({"meta":true,"version":"v1.19.3 (Lumox stand-in)"})j", 200,
         {{"kind", "standin"}, {"version", "v1.19.3 (Lumox stand-in)"}}},
        {"a core that refuses our secret", R"({"message":"Unauthorized"})", 401, {{"kind", "none"}, {"version", ""}}},
        {"something that is no core", "<html></html>", 200, {{"kind", "none"}, {"version", ""}}},
        {"nothing on the port", std::nullopt, 0, {{"kind", "none"}, {"version", ""}}},
    };
    for (const auto& each : cases) {
        // Declared before the harness, so the bridge is destroyed while its controller still
        // exists.
        FakeHttpServer controller;
        BridgeHarness harness;
        // The port has to be in the options before harness.start(). Without a body no server is
        // started, and an unused port stands for a controller that is down.
        if (each.versionBody) {
            controller.server.Get("/version", [&](const auto&, auto& response) {
                response.status = each.status;
                response.set_content(*each.versionBody, "application/json");
            });
            controller.start();
            harness.options.ports.controller = controller.port();
        } else {
            harness.options.ports.controller = lumox::testing::unusedPort();
        }
        harness.start();
        // resolvedJson() takes the id "1" of the call, so the answer is matched to the request
        // made here.
        EXPECT_EQ(lumox::testing::resolvedJson(harness.call("1", "getCoreInfo"), "1"), each.expected) << each.label;
    }
}

}  // namespace
}  // namespace lumox
