#pragma once

#include "bridge/native_bridge.hpp"
#include "platform/tasks/run_loop.hpp"

#include <atomic>
#include <istream>
#include <memory>
#include <ostream>

namespace lumox {

// The bridge over standard input and output: each input line is one JSON
// object (a script message or an op); every script the bridge evaluates is
// printed as {"evaluate":TEXT}.
class HeadlessHost {
public:
    HeadlessHost(Platform platform, BridgeOptions options, std::ostream& out, std::ostream& err);

    // Reads `in` to its end, then waits for outstanding answers and shuts
    // down. Returns the process exit status.
    int run(std::istream& in);

    // Runs the orderly shutdown of {"op":"shutdown"} on the main run loop and
    // ends the process. Callable from any thread.
    void requestShutdown();

private:
    class PrintingWebView;

    // Handles one input line on the main run loop; `done` is called when the
    // next line may be read.
    void handleLine(const std::string& line, const std::function<void()>& done);
    void finish();
    [[noreturn]] void shutdownAndExit();

    std::ostream& out_;
    std::ostream& err_;
    RunLoop mainLoop_;
    std::shared_ptr<PrintingWebView> webView_;
    std::unique_ptr<NativeBridge> bridge_;
    long deliveredCalls_ = 0;  // main loop only
};

}  // namespace lumox
