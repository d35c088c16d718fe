// Restart latency of the stand-in core: restartMihomoSerialized on an
// in-process bridge, from the call until its completion reports the
// controller answering (the launch, the wait for the controller and the
// proxy ports sent to it). The core is the stand-in from the build's
// resources folder; the configuration is a small stored subscription.

#include "bench_bridge.hpp"
#include "bench_stats.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <vector>

namespace {

constexpr int restarts = 20;

// One node (nothing has to answer on its port: a restart never probes it),
// the group the page selects from and a rule.
constexpr const char* subscription =
    "mode: rule\n"
    "proxies:\n"
    "  - {name: HK 01, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: bench}\n"
    "proxy-groups:\n"
    "  - {name: Lumox, type: select, proxies: [HK 01]}\n"
    "rules:\n"
    "  - MATCH,Lumox\n";

// Each iteration is one restart with no core running: the previous core is
// stopped (untimed) first. Without a pkill in the tools folder the bridge's
// stale-core kill does nothing, and its pause before the forced kill is set
// to zero, so the timed part is the launch up to the controller answering.
void BM_CoreRestart(benchmark::State& state) {
    BenchBridge bench("restart", lumox::SupervisorTimings{30000, 15000, std::chrono::milliseconds(0)});
    lumox::NativeBridge& bridge = bench.bridge();
    bridge.protectedStore().writeProtectedString(subscription, bridge.paths().protectedRawConfigPath);
    bridge.runtimeConfig().normalizeTmpYaml(false);

    std::vector<double> milliseconds;
    for (auto _ : state) {
        bench.stopCore();
        std::promise<bool> answered;
        const auto started = std::chrono::steady_clock::now();
        bridge.supervisor().restartMihomoSerialized("restart", [&answered](bool ok) { answered.set_value(ok); });
        const bool ok = answered.get_future().get();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        if (!ok) {
            state.SkipWithError("the stand-in core's controller did not answer");
            break;
        }
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
    }
    state.counters["median_ms"] = median(milliseconds);
}
BENCHMARK(BM_CoreRestart)->Iterations(restarts)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
