#pragma once

#include "bridge/native_bridge.hpp"
#include "platform/tasks/run_loop.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

// Counts the answers (resolve and reject scripts) the bridge evaluates and
// keeps the first reject, so a benchmark can tell that every call succeeded.
class AnswerCounter final : public lumox::WebView {
public:
    void evaluateJavaScript(const std::string& script) override;

    long answers() const;
    long rejects() const;
    std::string firstReject() const;

private:
    mutable std::mutex mutex_;
    long answers_ = 0;
    long rejects_ = 0;
    std::string firstReject_;
};

// An in-process NativeBridge as the product builds it, over a home folder of
// its own under the benchmark folder: the linux profile, the build's
// resources folder (so its core is the stand-in core), a tools folder with
// no program in it (the stale-core kill finds no pkill and so touches no
// process) and its three ports moved to free ones. Its main queue runs only
// while the benchmark runs it.
class BenchBridge {
public:
    explicit BenchBridge(const std::string& name, lumox::SupervisorTimings timings = {});
    // Stops the core and shuts the bridge down.
    ~BenchBridge();
    BenchBridge(const BenchBridge&) = delete;
    BenchBridge& operator=(const BenchBridge&) = delete;

    lumox::NativeBridge& bridge() { return *bridge_; }
    const AnswerCounter& answers() const { return *answers_; }

    // Hands the page's call to the bridge; returns at once.
    void send(const std::string& id, const std::string& name, const lumox::Json& args);
    // Runs the main queue until `count` answers arrived in all, or `limit`
    // passed; whether they did.
    bool runUntilAnswers(long count, std::chrono::milliseconds limit);

    // Kills the core the bridge launched last and waits (at most ten
    // seconds) until it has exited.
    void stopCore();

private:
    std::filesystem::path home_;
    lumox::RunLoop mainQueue_;
    std::shared_ptr<AnswerCounter> answers_ = std::make_shared<AnswerCounter>();
    std::unique_ptr<lumox::NativeBridge> bridge_;
};
