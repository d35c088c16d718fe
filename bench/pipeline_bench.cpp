// The runtime rebuild, with the check of its top level, on a large
// subscription as the panel writes it (10,000 proxies, 20 groups that each
// list every proxy inline, 2,000 rules) against
// a yaml-cpp load and emit of the same text, measured in the same run; the
// rebuild with its file writes (normalizeTmpYaml); the sanitiser and the
// check alone; and
// the peak of live heap bytes during one rebuild, counted by this program's
// own operator new and delete.

#include "bench_folder.hpp"
#include "config/protected_store.hpp"
#include "config/runtime_config_builder.hpp"
#include "config/runtime_config_check.hpp"
#include "config/runtime_config_text.hpp"
#include "config/settings_store.hpp"
#include "config/subscription_sanitizer.hpp"
#include "lumox/build_settings.hpp"
#include "platform/vocabulary/data_paths.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "subscription_generator.hpp"

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

// --- Heap accounting ---------------------------------------------------------
// Every operator new and delete of the program goes through these. Between
// startCounting() and stopCounting() they add and subtract the usable size of
// each block, so the peak of live bytes during that window is known; outside
// it they cost one relaxed load, so the timed benchmarks are not slowed. The
// window must only free blocks it allocated, which holds for one rebuild: it
// is handed its input by value, made inside the window.

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* allocated(void* block) {
    if (block == nullptr) throw std::bad_alloc();
    if (counting.load(std::memory_order_relaxed)) {
        const std::size_t size = malloc_usable_size(block);
        const std::size_t live = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
        std::size_t peak = peakBytes.load(std::memory_order_relaxed);
        while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
    }
    return block;
}

void released(void* block) noexcept {
    if (block == nullptr) return;
    if (counting.load(std::memory_order_relaxed))
        liveBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

void* alignedBlock(std::size_t size, std::align_val_t alignment) {
    void* block = nullptr;
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    return ::posix_memalign(&block, align, size == 0 ? 1 : size) == 0 ? block : nullptr;
}

void startCounting() {
    liveBytes.store(0, std::memory_order_relaxed);
    peakBytes.store(0, std::memory_order_relaxed);
    counting.store(true, std::memory_order_relaxed);
}

std::size_t stopCounting() {
    counting.store(false, std::memory_order_relaxed);
    return peakBytes.load(std::memory_order_relaxed);
}

}  // namespace

void* operator new(std::size_t size) { return allocated(std::malloc(size == 0 ? 1 : size)); }
void* operator new[](std::size_t size) { return allocated(std::malloc(size == 0 ? 1 : size)); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocated(alignedBlock(size, alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocated(alignedBlock(size, alignment)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    return block == nullptr ? nullptr : allocated(block);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    return block == nullptr ? nullptr : allocated(block);
}
void operator delete(void* block) noexcept { released(block); }
void operator delete[](void* block) noexcept { released(block); }
void operator delete(void* block, std::size_t) noexcept { released(block); }
void operator delete[](void* block, std::size_t) noexcept { released(block); }
void operator delete(void* block, std::align_val_t) noexcept { released(block); }
void operator delete[](void* block, std::align_val_t) noexcept { released(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { released(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { released(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { released(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { released(block); }

// --- Benchmarks --------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

// 3 template groups and 17 more make 20; 1,997 generated rules with the
// subscription-domain, GEOIP and MATCH rules make 2,000.
const std::string& subscription() {
    static const std::string text =
        lumox::fixtures::panelSubscription({.seed = 7, .nodes = 10000, .rules = 1997, .extraGroups = 17});
    return text;
}

constexpr std::string_view benchSecret = "3f9c2a7e5b1d4c8a9e0f6b2d7a4c1e85";

// The rebuild as normalizeTmpYaml makes it: built, then checked.
std::string rebuild(std::string text) {
    return lumox::RuntimeConfigBuilder::buildCheckedRuntimeConfigText(std::move(text), "rule", false, {}, benchSecret);
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * subscription().size()));
}

// Peak live heap bytes of `work`, as a multiple of the input and in bytes.
void reportPeak(benchmark::State& state, std::size_t peak) {
    state.counters["input_MB"] = static_cast<double>(subscription().size()) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_x_input"] = static_cast<double>(peak) / static_cast<double>(subscription().size());
}

// Each benchmark takes the generated text before its timing or counting
// starts, so that whichever runs first does not measure the generator.

// A data folder with the subscription stored as the download stores it.
struct StoredSubscription {
    lumox::DataPaths paths;
    lumox::ProtectedStore store{std::string(lumox::build_settings::scramblerKeyText), "bench"};
    lumox::SettingsStore settings;
    lumox::DiagnosticLog log;
    lumox::RuntimeConfigBuilder builder;

    explicit StoredSubscription(const fs::path& folder)
        : paths(pathsIn(folder)),
          settings(folder / "lumox-local.json", folder / "agent.plist", [] { return lumox::RememberedSelection{}; }),
          log(folder / "native-webview.log"),
          builder(paths, store, settings, log, {}, [] { return std::string("3f9c2a7e5b1d4c8a9e0f6b2d7a4c1e85"); }) {
        store.writeProtectedData(subscription(), paths.protectedRawConfigPath);
    }

    static lumox::DataPaths pathsIn(const fs::path& folder) {
        fs::create_directories(folder);
        lumox::DataPaths paths;
        paths.appSupportPath = folder;
        paths.protectedRawConfigPath = folder / ".lumox-subscribe.dat";
        paths.tmpYamlPath = folder / ".lumox-runtime-tmp.yaml";
        paths.legacyTmpYamlPath = folder / "tmp.yaml";
        paths.protectedConfigPath = folder / ".lumox-config.dat";
        paths.configYamlPath = folder / ".lumox-runtime-config.yaml";
        return paths;
    }
};

// buildRuntimeConfigText: normalizeTmpYaml without its reads and writes. The
// copy it is handed is made outside the timing.
void BM_BuildRuntimeConfigText(benchmark::State& state) {
    const std::string& text = subscription();
    for (auto _ : state) {
        state.PauseTiming();
        std::string input = text;
        state.ResumeTiming();
        std::string config = rebuild(std::move(input));
        benchmark::DoNotOptimize(config.data());
    }
    setBytes(state);
}

// normalizeTmpYaml: reads the protected subscription, rebuilds, writes the
// protected and the plain copy.
void BM_NormalizeTmpYaml(benchmark::State& state) {
    StoredSubscription stored(benchFolder() / "normalize");
    for (auto _ : state) stored.builder.normalizeTmpYaml(false);
    setBytes(state);
}

// yaml-cpp's load and emit of the same text: the baseline for the rebuild.
void BM_YamlCppLoadEmit(benchmark::State& state) {
    const std::string& text = subscription();
    for (auto _ : state) {
        const YAML::Node document = YAML::Load(text);
        YAML::Emitter out;
        out << document;
        benchmark::DoNotOptimize(out.c_str());
    }
    setBytes(state);
}

void BM_SanitizeSubscriptionYaml(benchmark::State& state) {
    const std::string& text = subscription();
    for (auto _ : state) {
        std::string sanitized = lumox::sanitizeSubscriptionYaml(text);
        benchmark::DoNotOptimize(sanitized.data());
    }
    setBytes(state);
}

// The check alone, on the configuration built from the subscription.
void BM_CheckRuntimeConfigTopLevel(benchmark::State& state) {
    const std::string config = lumox::RuntimeConfigBuilder::buildRuntimeConfigText(subscription(), "rule", false, {},
                                                                                   benchSecret);
    const std::string own = lumox::runtimeSettingsTail("rule", false, {}, benchSecret);
    for (auto _ : state) {
        auto refusal = lumox::checkRuntimeConfigTopLevel(config, own);
        if (refusal) state.SkipWithError(refusal->c_str());
        benchmark::DoNotOptimize(refusal);
    }
    setBytes(state);
}

// The peak of live heap bytes during one rebuild, its input copy included.
void BM_BuildRuntimeConfigTextPeakMemory(benchmark::State& state) {
    const std::string& text = subscription();
    std::size_t peak = 0;
    for (auto _ : state) {
        startCounting();
        std::string config = rebuild(std::string(text));
        peak = stopCounting();
        benchmark::DoNotOptimize(config.data());
    }
    reportPeak(state, peak);
}

void BM_NormalizeTmpYamlPeakMemory(benchmark::State& state) {
    StoredSubscription stored(benchFolder() / "peak");
    std::size_t peak = 0;
    for (auto _ : state) {
        startCounting();
        stored.builder.normalizeTmpYaml(false);
        peak = stopCounting();
    }
    reportPeak(state, peak);
}

void BM_YamlCppLoadEmitPeakMemory(benchmark::State& state) {
    const std::string& text = subscription();
    std::size_t peak = 0;
    for (auto _ : state) {
        startCounting();
        {
            const YAML::Node document = YAML::Load(text);
            YAML::Emitter out;
            out << document;
            benchmark::DoNotOptimize(out.c_str());
        }
        peak = stopCounting();
    }
    reportPeak(state, peak);
}

BENCHMARK(BM_BuildRuntimeConfigText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeTmpYaml)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlCppLoadEmit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SanitizeSubscriptionYaml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckRuntimeConfigTopLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildRuntimeConfigTextPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeTmpYamlPeakMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlCppLoadEmitPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
