/*
 * Measures the delay of many nodes with a bounded number of tests in flight. The first batch is
 * started together, and from then on each answer stores its reading and starts the next unclaimed
 * name. A shared Run, kept alive by the callbacks, carries the state of one call; whichever answer
 * finds nothing left to claim and no other test pending delivers the results, in the order of the
 * names.
 */
#include "runtime/latency_test.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace lumox {

// One call's names, its readings as they come and the next name to start.
struct LatencyTest::Run {
    std::vector<NodeLatency> results;
    std::function<void(std::vector<NodeLatency>)> completion;
    std::mutex mutex;
    // Both counters are guarded by the mutex: next is the first unclaimed index, pending the
    // number of tests in flight.
    std::size_t next = 0;
    std::size_t pending = 0;
};

// Controller and probe are captured by reference and must outlive the returned function.
LatencyTest::Measure LatencyTest::throughController(ControllerClient& controller, const DelayProbe& probe) {
    return [&controller, &probe](const std::string& name, std::function<void(DelayReading)> done) {
        controller.proxies().measureDelay(name, probe, std::move(done));
    };
}

void LatencyTest::measure(std::vector<std::string> names, std::function<void(std::vector<NodeLatency>)> completion) {
    auto run = std::make_shared<Run>();
    run->completion = std::move(completion);
    run->results.reserve(names.size());
    for (auto& name : names) run->results.push_back({std::move(name), {}});
    log_.append("native.delay.start: count=" + std::to_string(run->results.size()));
    // Without a test there would be no answer to finish the run.
    if (run->results.empty()) {
        finish(run);
        return;
    }
    const std::size_t first = std::min(concurrency, run->results.size());
    {
        // Both counters are set before the first start, because an answer may arrive while the
        // loop is still starting others.
        std::lock_guard lock(run->mutex);
        run->next = first;
        run->pending = first;
    }
    for (std::size_t index = 0; index < first; ++index) start(run, index);
}

// Tests the name at `index`, which the caller has claimed; its answer claims
// and starts the next untested one.
void LatencyTest::start(const std::shared_ptr<Run>& run, std::size_t index) {
    measureOne_(run->results[index].name, [this, run, index](DelayReading reading) {
        std::optional<std::size_t> next;
        bool done = false;
        {
            std::lock_guard lock(run->mutex);
            run->results[index].reading = std::move(reading);
            // Claiming another name keeps pending unchanged, as one test replaces another. With
            // five names and two at a time, three answers claim indexes 2, 3 and 4, and the last
            // two bring pending to 0.
            if (run->next < run->results.size()) {
                next = run->next++;
            } else {
                done = --run->pending == 0;
            }
        }
        // Started outside the lock, since a measurement that answers at once would lock the same
        // mutex again.
        if (next) start(run, *next);
        if (done) finish(run);
    });
}

void LatencyTest::finish(const std::shared_ptr<Run>& run) {
    std::size_t working = 0;
    std::size_t timedOut = 0;
    for (const auto& result : run->results) {
        if (result.reading.works()) {
            ++working;
        } else if (result.reading.timedOut()) {
            ++timedOut;
        }
    }
    log_.append("native.delay.done: count=" + std::to_string(run->results.size()) + " ok=" + std::to_string(working) +
                " timeout=" + std::to_string(timedOut) +
                " error=" + std::to_string(run->results.size() - working - timedOut));
    // The results are moved out, so the counts above have to be taken first.
    run->completion(std::move(run->results));
}

}  // namespace lumox
