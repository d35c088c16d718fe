// The desktop proxy apply of a connect (GNOME's seven proxy keys, KDE's four
// kioslaverc entries) both ways the client has, in the same process against
// the same stores: GSettings in the process and one write of kioslaverc
// (the product's backend, its store check included), against the gsettings
// program (the schema listing, then one run per key) and kwriteconfig5 (one
// run per entry). GNOME's store is dconf on a session bus of the
// benchmark's own, started with the benchmark folder as HOME and XDG config
// folder, so the machine's own settings are never touched. The medians and
// their ratio are printed at the end (on standard error, beside any report
// format), and so is the first apply in the process, which loads GIO's
// modules and the schemas.

#include "bench_folder.hpp"
#include "bench_stats.hpp"

#include "os/linux/desktop_settings_proxy_backend.hpp"
#include "os/linux/gnome_proxy_settings.hpp"
#include "os/linux/gsettings_store.hpp"
#include "os/linux/kde_proxy_settings.hpp"
#include "platform/system/process.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/proxy_services.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path gsettingsProgram = "/usr/bin/gsettings";
const fs::path kwriteconfigProgram = "/usr/bin/kwriteconfig5";

fs::path homeFolder() { return benchFolder() / "home"; }
fs::path configFolder() { return homeFolder() / ".config"; }

// The product's view of the benchmark's desktop: its tools folder holds the
// real programs (kwriteconfig5 marks a KDE desktop).
lumox::Platform benchPlatform() {
    const fs::path tools = benchFolder() / "tools";
    fs::create_directories(tools);
    for (const fs::path& program : {gsettingsProgram, kwriteconfigProgram}) {
        if (!fs::exists(tools / program.filename())) fs::create_symlink(program, tools / program.filename());
    }
    return lumox::Platform::forLinux({homeFolder(), benchFolder() / "resources", "bench", tools});
}

// A session bus with this process's environment, so the dconf service it
// starts writes under the benchmark folder. Its process id, or 0.
int startSessionBus() {
    const fs::path socket = benchFolder() / "bus";
    const lumox::ProcessOutput started = lumox::runProcessOutput(
        "/usr/bin/dbus-daemon", {"--session", "--fork", "--address=unix:path=" + socket.string(), "--print-pid=1"});
    if (!started.ok) return 0;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    return std::atoi(started.output.c_str());
}

std::vector<double> inProcessMedians;
std::vector<double> commandLineMedians;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void applyInProcess(lumox::DiagnosticLog& log) {
    static const lumox::DesktopSettingsProxyBackend backend(benchPlatform());
    backend.setProxies(lumox::ProxyPorts{}, true, log);
}

void BM_DesktopProxyApplyInProcess(benchmark::State& state) {
    if (!lumox::gsettingsStoreHasSchemas({"org.gnome.system.proxy"})) {
        state.SkipWithError("no GSettings store with GNOME's proxy schema in this process");
        return;
    }
    lumox::DiagnosticLog log(benchFolder() / "in-process.log");
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        applyInProcess(log);
        milliseconds.push_back(millisecondsSince(start));
    }
    state.counters["median_ms"] = median(milliseconds);
    inProcessMedians.push_back(median(milliseconds));
}
// A fixed count: each run is one repetition of the medians printed at the end.
BENCHMARK(BM_DesktopProxyApplyInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_DesktopProxyApplyCommandLine(benchmark::State& state) {
    const auto changes = lumox::gnomeProxyChanges(lumox::ProxyPorts{}, true);
    const auto gsettingsArguments = lumox::gsettingsRuns(changes);
    const auto kwriteconfigArguments = lumox::kwriteconfigRuns(lumox::kdeProxyEntries(lumox::ProxyPorts{}, true));
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool listed = lumox::runProcessOutput(gsettingsProgram, {"list-schemas"}).ok;
        const bool gnome = lumox::runEvery(gsettingsProgram, gsettingsArguments);
        const bool kde = lumox::runEvery(kwriteconfigProgram, kwriteconfigArguments);
        milliseconds.push_back(millisecondsSince(start));
        if (!listed || !gnome || !kde) {
            state.SkipWithError("gsettings or kwriteconfig5 failed");
            return;
        }
    }
    state.counters["median_ms"] = median(milliseconds);
    commandLineMedians.push_back(median(milliseconds));
}
BENCHMARK(BM_DesktopProxyApplyCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Before GIO is first used: the benchmark's own home, XDG config folder
    // and bus, and GIO's default store (dconf).
    ::setenv("HOME", homeFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", configFolder().c_str(), 1);
    ::unsetenv("GSETTINGS_BACKEND");
    fs::create_directories(configFolder());
    const int bus = startSessionBus();

    lumox::DiagnosticLog firstLog(benchFolder() / "first.log");
    const auto first = std::chrono::steady_clock::now();
    applyInProcess(firstLog);
    const double firstMilliseconds = millisecondsSince(first);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::fprintf(stderr, "desktop proxy apply, first in the process (GIO modules, schemas, bus): %.2f ms\n",
                 firstMilliseconds);
    if (!inProcessMedians.empty() && !commandLineMedians.empty()) {
        const double inProcess = median(inProcessMedians);
        const double commandLine = median(commandLineMedians);
        std::fprintf(stderr,
                     "desktop proxy apply: in-process %.2f ms, command-line tools %.2f ms; the tools take %.1fx as "
                     "long\n",
                     inProcess, commandLine, commandLine / inProcess);
    }
    if (bus > 0) ::kill(bus, SIGTERM);
    return 0;
}
