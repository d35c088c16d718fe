// Lines per second that the diagnostic log takes, from one thread and from
// several threads sharing one log (its writers are serialised by a mutex).

#include "platform/vocabulary/diagnostic_log.hpp"

#include "bench_folder.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// One log shared by every thread of a run.
lumox::DiagnosticLog& sharedLog() {
    static lumox::DiagnosticLog log(benchFolder() / "diagnostic.log");
    return log;
}

// Each run starts from an empty log, so the file does not grow without bound.
void removeLog(const benchmark::State&) { fs::remove(sharedLog().file()); }

// A typical page log line; its address carries a token the log redacts.
constexpr std::string_view message =
    "subscription refresh: GET https://panel.example.com/api/v1/client/subscribe?token=3f9a61c2d8e04b7a "
    "returned 200 in 182 ms";

void BM_AppendWebLog(benchmark::State& state) {
    lumox::DiagnosticLog& log = sharedLog();
    for (auto _ : state) log.append(message);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Threads mostly wait for the log's mutex and the kernel: timed by the wall clock.
BENCHMARK(BM_AppendWebLog)->Threads(1)->Threads(8)->Setup(removeLog)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
