#include "support/bridge_harness.hpp"

#include "platform/http/http_session.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace lumox::testing {

Json resolvedJson(const std::string& script, const std::string& id) {
    const std::string head = "window.__nativeBridgeResolve && window.__nativeBridgeResolve(\"" + id + "\", ";
    EXPECT_TRUE(script.starts_with(head)) << script;
    if (!script.starts_with(head) || !script.ends_with(");")) return Json();
    return Json::parse(script.substr(head.size(), script.size() - head.size() - 2));
}

void RecordingWebView::evaluateJavaScript(const std::string& script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(script);
}

std::vector<std::string> RecordingWebView::scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
}

BridgeHarness::BridgeHarness(PlatformKind kind) {
    const PlatformInputs inputs{home.path(), resources.path(), "tester", home.path() / "tools"};
    platform = kind == PlatformKind::Darwin ? Platform::forDarwin(inputs) : Platform::forLinux(inputs);
}

BridgeHarness::~BridgeHarness() {
    HttpSession::shared().waitForRunningCompletions();
    bridge.reset();
}

void BridgeHarness::addFakeTool(const std::string& name, const std::string& script) const {
    const auto path = toolsFolder() / name;
    const auto calls = toolsFolder() / (name + ".calls");
    writeText(path, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls.string() + "'\n" + script + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::vector<std::string> BridgeHarness::toolCalls(const std::string& name) const {
    std::istringstream text(readText(toolsFolder() / (name + ".calls")));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) lines.push_back(line);
    return lines;
}

NativeBridge& BridgeHarness::start() {
    bridge = std::make_unique<NativeBridge>(platform, mainQueue, options);
    bridge->setWebView(webView);
    return *bridge;
}

std::string BridgeHarness::call(const std::string& id, const std::string& name, const Json& args) {
    const std::size_t before = webView->scripts().size();
    bridge->didReceiveScriptMessage("nativeBridge", Json{{"id", id}, {"name", name}, {"args", args}}.dump());
    mainQueue.runUntil([&] { return webView->scripts().size() > before; }, std::chrono::seconds(5));
    const auto scripts = webView->scripts();
    return scripts.size() > before ? scripts.back() : std::string();
}

std::vector<std::string> BridgeHarness::logLines() const {
    std::istringstream text(readText(platform.appSupport / "native-webview.log"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) {
        const auto start = line.find("] ");
        lines.push_back(start == std::string::npos ? line : line.substr(start + 2));
    }
    return lines;
}

}  // namespace lumox::testing
