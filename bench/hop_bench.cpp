// What one hop between threads costs: a task posted from the main queue to
// another thread that posts a task back (two hops per round trip), for the
// session's network thread, a serial queue and the global queue, against two
// bare wake-ups in the same run: a condition-variable ping-pong and an
// eventfd ping-pong between two threads. Each iteration is 1,000 round
// trips; the counter `median_hop_us` is half the median round trip.

#include "bench_stats.hpp"
#include "platform/http/http_session.hpp"
#include "platform/tasks/global_queue.hpp"
#include "platform/tasks/run_loop.hpp"
#include "platform/tasks/serial_queue.hpp"

#include <benchmark/benchmark.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int roundTripsPerIteration = 1000;

void reportHops(benchmark::State& state, std::vector<double>& roundTripsUs) {
    state.counters["median_hop_us"] = median(roundTripsUs) / 2;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * roundTripsPerIteration * 2);
}

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Main queue → `target` → main queue, the main queue run by this thread.
template <typename Target>
void mainQueueRoundTrips(benchmark::State& state, Target& target) {
    lumox::RunLoop mainQueue;
    std::vector<double> roundTrips;
    roundTrips.reserve(roundTripsPerIteration);
    for (auto _ : state) {
        for (int i = 0; i < roundTripsPerIteration; ++i) {
            bool back = false;
            const auto start = Clock::now();
            target.async([&] { mainQueue.async([&] { back = true; }); });
            if (!mainQueue.runUntil([&] { return back; }, std::chrono::seconds(10))) {
                state.SkipWithError("a hop did not come back within 10 s");
                return;
            }
            roundTrips.push_back(microsecondsSince(start));
        }
    }
    reportHops(state, roundTrips);
}

void BM_HopToSessionThread(benchmark::State& state) {
    lumox::HttpSession session;
    mainQueueRoundTrips(state, session);
}
BENCHMARK(BM_HopToSessionThread)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HopToSerialQueue(benchmark::State& state) {
    lumox::SerialQueue queue("lumox.bench.hop");
    mainQueueRoundTrips(state, queue);
}
BENCHMARK(BM_HopToSerialQueue)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HopToGlobalQueue(benchmark::State& state) { mainQueueRoundTrips(state, lumox::globalQueue()); }
BENCHMARK(BM_HopToGlobalQueue)->UseRealTime()->Unit(benchmark::kMillisecond);

// Baseline: two threads handing a turn back and forth under one mutex.
void BM_ConditionVariablePingPong(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable wake;
    long turn = 0;  // odd: the partner's turn
    bool stopping = false;
    std::thread partner([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || turn % 2 == 1; });
            if (stopping) return;
            ++turn;
            wake.notify_all();
        }
    });
    std::vector<double> roundTrips;
    roundTrips.reserve(roundTripsPerIteration);
    for (auto _ : state) {
        for (int i = 0; i < roundTripsPerIteration; ++i) {
            const auto start = Clock::now();
            std::unique_lock lock(mutex);
            ++turn;
            wake.notify_all();
            wake.wait(lock, [&] { return turn % 2 == 0; });
            lock.unlock();
            roundTrips.push_back(microsecondsSince(start));
        }
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    partner.join();
    reportHops(state, roundTrips);
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime()->Unit(benchmark::kMillisecond);

// Baseline: two threads waking each other through two eventfds.
void BM_EventfdPingPong(benchmark::State& state) {
    const int ping = eventfd(0, 0);
    const int pong = eventfd(0, 0);
    std::thread partner([&] {
        std::uint64_t value = 0;
        while (read(ping, &value, sizeof value) == sizeof value && value != 2) {
            value = 1;
            if (write(pong, &value, sizeof value) != sizeof value) return;
        }
    });
    std::vector<double> roundTrips;
    roundTrips.reserve(roundTripsPerIteration);
    bool failed = false;
    for (auto _ : state) {
        for (int i = 0; i < roundTripsPerIteration && !failed; ++i) {
            const auto start = Clock::now();
            std::uint64_t value = 1;
            failed = write(ping, &value, sizeof value) != sizeof value || read(pong, &value, sizeof value) != sizeof value;
            roundTrips.push_back(microsecondsSince(start));
        }
    }
    std::uint64_t stop = 2;
    if (write(ping, &stop, sizeof stop) != sizeof stop) failed = true;
    partner.join();
    close(ping);
    close(pong);
    if (failed) state.SkipWithError("an eventfd read or write failed");
    reportHops(state, roundTrips);
}
BENCHMARK(BM_EventfdPingPong)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
