#pragma once

#include "bridge/native_bridge.hpp"
#include "platform/tasks/run_loop.hpp"
#include "support/log_lines.hpp"
#include "support/temp_folder.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumox::testing {

// The value of a resolve script for call `id` (null, with a test failure,
// for any other script).
Json resolvedJson(const std::string& script, const std::string& id);

// Records every script the bridge evaluates.
class RecordingWebView final : public WebView {
public:
    void evaluateJavaScript(const std::string& script) override;
    std::vector<std::string> scripts() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> scripts_;
};

// A bridge over a temporary home with the linux profile (or darwin), its
// main queue run by the test.
// Supervisor waits short enough for tests whose core answers at once (or
// never starts): five seconds to launch or reload, no pause after a kill.
inline const SupervisorTimings fastTimings{5000, 5000, std::chrono::milliseconds(1)};

struct BridgeHarness {
    explicit BridgeHarness(PlatformKind kind = PlatformKind::Linux);
    // Lets a controller reply still being handled finish before the bridge
    // it calls into goes away.
    ~BridgeHarness();

    // A tools folder with fake OS programs; each records its arguments, one
    // line per run, to `<name>.calls` in the same folder.
    std::filesystem::path toolsFolder() const { return home.path() / "tools"; }
    void addFakeTool(const std::string& name, const std::string& script = "exit 0") const;
    std::vector<std::string> toolCalls(const std::string& name) const;

    // Creates the bridge (its start-up runs). Call after preparing files.
    NativeBridge& start();
    // Sends a call and runs the main queue until it is answered (or 5 s).
    std::string call(const std::string& id, const std::string& name, const Json& args = Json::array());
    std::vector<std::string> logLines() const;
    std::vector<std::string> logLinesStartingWith(const std::string& prefix) const {
        return linesStartingWith(logLines(), prefix);
    }

    TempFolder home;
    TempFolder resources;
    Platform platform;
    BridgeOptions options;
    RunLoop mainQueue;
    std::shared_ptr<RecordingWebView> webView = std::make_shared<RecordingWebView>();
    std::unique_ptr<NativeBridge> bridge;
};

}  // namespace lumox::testing
