// Connect latency through the headless host (lumox-headless as a child
// process, the product's fixed ports) with the stand-in core already running
// and the selected node on a local listener: from the "startProxy" message
// to its resolve script. The flow in between reloads the configuration,
// re-selects the node, closes connections, probes the node's delay through
// the core and sets the system proxy with a fake gsettings.

#include "bench_folder.hpp"
#include "bench_host_tools.hpp"
#include "bench_net.hpp"
#include "bench_stats.hpp"

#include "support/answer_scripts.hpp"
#include "support/headless_process.hpp"
#include "support/standin_panel_process.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumox::Json;
using lumox::testing::HeadlessProcess;
using lumox::testing::resolved;
using lumox::testing::StandinPanelProcess;

constexpr int connects = 20;
constexpr int controllerPort = 33212;

// Waits (at most ten seconds) until nothing answers on the controller port:
// the core the host stopped on shutdown has exited.
void waitForControllerGone() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loopbackPortAnswers(controllerPort) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Each iteration is one connect from a disconnected state; the disconnect
// that follows it ("stopProxy") is not timed.
void BM_ConnectThroughHeadlessHost(benchmark::State& state) {
    if (const auto port = busyFixedPort()) {
        state.SkipWithError(("port " + std::to_string(*port) + " is in use; the headless host needs it").c_str());
        return;
    }
    static int runs = 0;
    const fs::path folder = benchFolder() / ("connect-" + std::to_string(++runs));
    const LoopbackListener node;
    StandinPanelProcess panel({"--node", "HK 01=127.0.0.1:" + std::to_string(node.port())});
    HeadlessProcess host({"--home", (folder / "home").string(), "--resources", std::string(LUMOX_BIN_DIR) + "/../resources",
                          "--tools", makeGsettingsOnlyTools(folder).string(), "--user", "bench"});

    // The subscription download starts the core; the node is then selected.
    if (!loadDemoSubscription(host, panel)) {
        state.SkipWithError("the headless host could not load the subscription or select the node");
    }

    std::vector<double> milliseconds;
    int call = 0;
    for (auto _ : state) {
        if (call > 0) {
            const std::string stopId = "stop" + std::to_string(call);
            if (host.call(stopId, "stopProxy") != resolved(stopId, "true")) {
                state.SkipWithError("stopProxy was not resolved with true");
                break;
            }
        }
        const std::string id = "start" + std::to_string(++call);
        const auto started = std::chrono::steady_clock::now();
        const std::string answer = host.call(id, "startProxy");
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        if (answer != resolved(id, "true")) {
            state.SkipWithError(("startProxy was not resolved with true: " + answer).c_str());
            break;
        }
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
    }
    state.counters["median_ms"] = median(milliseconds);

    // Shutting the host down stops the core it started.
    host.shutdown();
    waitForControllerGone();
}
BENCHMARK(BM_ConnectThroughHeadlessHost)->Iterations(connects)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
