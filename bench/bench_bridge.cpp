#include "bench_bridge.hpp"

#include "bench_folder.hpp"
#include "bench_net.hpp"

#include <csignal>
#include <thread>

namespace {

bool isAnswer(const std::string& script) {
    return script.starts_with("window.__nativeBridgeResolve") || script.starts_with("window.__nativeBridgeReject");
}

// A home folder not used before in this program run.
std::filesystem::path freshHome(const std::string& name) {
    static int made = 0;
    return benchFolder() / (name + "-" + std::to_string(++made));
}

}  // namespace

void AnswerCounter::evaluateJavaScript(const std::string& script) {
    if (!isAnswer(script)) return;
    std::lock_guard lock(mutex_);
    ++answers_;
    if (script.starts_with("window.__nativeBridgeReject") && rejects_++ == 0) firstReject_ = script;
}

long AnswerCounter::answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
}

long AnswerCounter::rejects() const {
    std::lock_guard lock(mutex_);
    return rejects_;
}

std::string AnswerCounter::firstReject() const {
    std::lock_guard lock(mutex_);
    return firstReject_;
}

BenchBridge::BenchBridge(const std::string& name, lumox::SupervisorTimings timings) : home_(freshHome(name)) {
    const std::filesystem::path tools = home_ / "tools";
    std::filesystem::create_directories(tools);
    const lumox::PlatformInputs inputs{home_ / "home", std::filesystem::path(LUMOX_BIN_DIR) / ".." / "resources", "bench",
                                       tools};
    lumox::BridgeOptions options;
    const std::vector<int> ports = freeLoopbackPorts(3);
    options.ports = {ports[0], ports[1], ports[2]};
    options.timings = timings;
    bridge_ = std::make_unique<lumox::NativeBridge>(lumox::Platform::forLinux(inputs), mainQueue_, options);
    bridge_->setWebView(answers_);
}

BenchBridge::~BenchBridge() {
    stopCore();
    bridge_->shutdown();
}

void BenchBridge::send(const std::string& id, const std::string& name, const lumox::Json& args) {
    bridge_->didReceiveScriptMessage("nativeBridge", lumox::Json{{"id", id}, {"name", name}, {"args", args}}.dump());
}

bool BenchBridge::runUntilAnswers(long count, std::chrono::milliseconds limit) {
    return mainQueue_.runUntil([this, count] { return answers_->answers() >= count; }, limit);
}

void BenchBridge::stopCore() {
    const auto process = bridge_->supervisor().mihomoProcess();
    if (!process || !process->isRunning()) return;
    // SIGKILL, not the polite SIGTERM: the stand-in core's polite stop waits
    // out its one-second keep-alive for the session's open controller
    // connection. The pid is still ours while the process is not reaped.
    ::kill(process->pid(), SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (process->isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
