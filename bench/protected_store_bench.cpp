// Throughput of the protected (scrambled) file store against the plain file
// operations it is built on, measured in the same run on the same bytes.

#include "config/protected_store.hpp"
#include "lumox/build_settings.hpp"
#include "platform/system/files.hpp"
#include "platform/system/user.hpp"

#include "bench_folder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// The same pseudo-random bytes on every run, so runs compare.
std::string randomBytes(std::size_t size) {
    std::mt19937_64 random{0x4c756d6f78};
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += sizeof(std::uint64_t)) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, std::min(sizeof word, size - i));
    }
    return bytes;
}

lumox::ProtectedStore makeStore() {
    return lumox::ProtectedStore(std::string(lumox::build_settings::scramblerKeyText), lumox::currentUserName());
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// writeProtectedData then readProtectedData of the same file.
void BM_ProtectedRoundTrip(benchmark::State& state) {
    const std::string data = randomBytes(static_cast<std::size_t>(state.range(0)));
    const lumox::ProtectedStore store = makeStore();
    const fs::path file = benchFolder() / "protected.bin";
    for (auto _ : state) {
        store.writeProtectedData(data, file);
        std::string back = store.readProtectedData(file);
        benchmark::DoNotOptimize(back.data());
    }
    setBytes(state);
}

// writeFileAtomically then readWholeFile: the baseline for the round trip.
void BM_PlainRoundTrip(benchmark::State& state) {
    const std::string data = randomBytes(static_cast<std::size_t>(state.range(0)));
    const fs::path file = benchFolder() / "plain.bin";
    for (auto _ : state) {
        lumox::writeFileAtomically(file, data);
        std::optional<std::string> back = lumox::readWholeFile(file);
        benchmark::DoNotOptimize(back->data());
    }
    setBytes(state);
}

void BM_TransformConfigData(benchmark::State& state) {
    const std::string data = randomBytes(static_cast<std::size_t>(state.range(0)));
    const lumox::ProtectedStore store = makeStore();
    for (auto _ : state) {
        std::string out = store.transformConfigData(data);
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}

// memcpy into a buffer allocated once: the baseline for the transform.
void BM_Memcpy(benchmark::State& state) {
    const std::string data = randomBytes(static_cast<std::size_t>(state.range(0)));
    std::string buffer(data.size(), '\0');
    for (auto _ : state) {
        std::memcpy(buffer.data(), data.data(), data.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

// File benchmarks wait on the kernel, so they are timed by the wall clock.
BENCHMARK(BM_ProtectedRoundTrip)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRoundTrip)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformConfigData)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
