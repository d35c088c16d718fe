// Core death to proxy working again, through the headless host (lumox-headless
// as a child process, the product's fixed ports): connected through the
// stand-in core, the core is killed with SIGKILL; timed until the mixed port
// accepts connections again (the proxy works) and until the page is told
// that the core was restarted (the node is selected again).

#include "bench_folder.hpp"
#include "bench_host_tools.hpp"
#include "bench_net.hpp"
#include "bench_stats.hpp"

#include "runtime/core_watch.hpp"
#include "support/answer_scripts.hpp"
#include "support/headless_process.hpp"
#include "support/standin_panel_process.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumox::Json;
using lumox::testing::HeadlessProcess;
using lumox::testing::resolved;
using lumox::testing::StandinPanelProcess;

// The watch gives up after three restarts within a minute: three deaths per run.
constexpr int deaths = 3;
constexpr int mixedPort = 33210;

// The process id of the core the host launched last (its log says).
pid_t lastStartedCore(const fs::path& home) {
    std::ifstream log(home / ".local" / "share" / "lumox" / "native-webview.log");
    std::stringstream text;
    text << log.rdbuf();
    const std::string content = text.str();
    const std::string key = "native.mihomo.started: ";
    const auto at = content.rfind(key);
    return at == std::string::npos ? -1 : static_cast<pid_t>(std::stol(content.substr(at + key.size())));
}

void BM_CoreDeathToProxyWorking(benchmark::State& state) {
    if (const auto port = busyFixedPort()) {
        state.SkipWithError(("port " + std::to_string(*port) + " is in use; the headless host needs it").c_str());
        return;
    }
    static int runs = 0;
    const fs::path folder = benchFolder() / ("death-" + std::to_string(++runs));
    const fs::path home = folder / "home";
    const LoopbackListener node;
    StandinPanelProcess panel({"--node", "HK 01=127.0.0.1:" + std::to_string(node.port())});
    HeadlessProcess host({"--home", home.string(), "--resources", std::string(LUMOX_BIN_DIR) + "/../resources", "--tools",
                          makeGsettingsOnlyTools(folder).string(), "--user", "bench"});
    if (!loadDemoSubscription(host, panel) || host.call("s", "startProxy") != resolved("s", "true")) {
        state.SkipWithError("the headless host could not connect");
        return;
    }

    std::vector<double> working, restored;
    for (auto _ : state) {
        const pid_t core = lastStartedCore(home);
        const auto killed = std::chrono::steady_clock::now();
        if (core <= 0 || ::kill(core, SIGKILL) != 0) {
            state.SkipWithError("no core to kill");
            break;
        }
        // The dying core's port closes at once; then wait for the new one.
        while (loopbackPortAnswers(mixedPort) && std::chrono::steady_clock::now() - killed < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (!loopbackPortAnswers(mixedPort) && std::chrono::steady_clock::now() - killed < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::chrono::duration<double> toWorking = std::chrono::steady_clock::now() - killed;
        const bool told = host.evaluated(std::string(lumox::CoreWatch::coreRestartedScript), std::chrono::seconds(20),
                                         working.size() + 1);
        const std::chrono::duration<double> toRestored = std::chrono::steady_clock::now() - killed;
        if (!told || !loopbackPortAnswers(mixedPort)) {
            state.SkipWithError("the core did not come back");
            break;
        }
        state.SetIterationTime(toWorking.count());
        working.push_back(toWorking.count() * 1000);
        restored.push_back(toRestored.count() * 1000);
    }
    state.counters["median_ms"] = median(working);
    state.counters["restored_median_ms"] = median(restored);
    host.shutdown();
}
BENCHMARK(BM_CoreDeathToProxyWorking)->Iterations(deaths)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
