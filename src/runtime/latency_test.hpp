#pragma once

#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/controller/delay_reading.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumox {

// One node's delay test.
struct NodeLatency {
    std::string name;
    DelayReading reading;
};

// Measures the delays of many nodes through the core, a few at a time: the
// core dials every node under test at once, and a list of thousands must
// neither flood it nor hold up its other answers.
class LatencyTest {
public:
    static constexpr std::size_t concurrency = 8;
    // Measures one node and hands its reading on, from any thread.
    using Measure = std::function<void(const std::string& name, std::function<void(DelayReading)> done)>;

    LatencyTest(Measure measureOne, DiagnosticLog& log) : measureOne_(std::move(measureOne)), log_(log) {}

    // The core's delay test through the controller, with the probe of the
    // health check.
    static Measure throughController(ControllerClient& controller, const DelayProbe& probe);

    // Tests every name; the readings come in the order of `names`, once all
    // are in.
    void measure(std::vector<std::string> names, std::function<void(std::vector<NodeLatency>)> completion);

private:
    struct Run;
    void start(const std::shared_ptr<Run>& run, std::size_t index);
    void finish(const std::shared_ptr<Run>& run);

    Measure measureOne_;
    DiagnosticLog& log_;
};

}  // namespace lumox
