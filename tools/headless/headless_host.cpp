#include "headless_host.hpp"

#include "platform/text/json_bounds.hpp"
#include "platform/text/json_writer.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumox {

namespace {
constexpr auto answerWaitLimit = std::chrono::seconds(120);
}

class HeadlessHost::PrintingWebView final : public WebView {
public:
    explicit PrintingWebView(std::ostream& out) : out_(out) {}

    void evaluateJavaScript(const std::string& script) override {
        const std::string line = "{\"evaluate\":" + writeJsonFragment(Json(script)).value_or("\"\"") + "}\n";
        {
            std::lock_guard lock(mutex_);
            out_ << line << std::flush;
        }
        if (script.starts_with("window.__nativeBridgeResolve") || script.starts_with("window.__nativeBridgeReject"))
            ++answers_;
    }

    long answers() const { return answers_; }

    void printLine(const std::string& line) {
        std::lock_guard lock(mutex_);
        out_ << line << '\n' << std::flush;
    }

private:
    std::ostream& out_;
    std::mutex mutex_;
    std::atomic<long> answers_{0};
};

HeadlessHost::HeadlessHost(Platform platform, BridgeOptions options, std::ostream& out, std::ostream& err)
    : out_(out), err_(err), webView_(std::make_shared<PrintingWebView>(out)) {
    bridge_ = std::make_unique<NativeBridge>(std::move(platform), mainLoop_, std::move(options));
    bridge_->setWebView(webView_);
}

void HeadlessHost::handleLine(const std::string& line, const std::function<void()>& done) {
    Json message = parseJsonWithinDepth(line);
    if (message.is_discarded() || !message.is_object()) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) err_ << "lumox-headless: skipped a line that is not a JSON object" << std::endl;
        done();
        return;
    }
    if (auto channel = message.find("message"); channel != message.end() && channel->is_string()) {
        // The body goes to the bridge as JSON text, as the desktop app's
        // relay hands it over, and is decoded there the same way.
        const auto body = message.find("body");
        const std::string bodyText = body == message.end() ? "null" : writeJsonFragment(*body).value_or("null");
        if (bridge_->didReceiveScriptMessage(channel->get<std::string>(), bodyText)) ++deliveredCalls_;
        done();
        return;
    }
    const auto opEntry = message.find("op");
    if (opEntry == message.end() || !opEntry->is_string()) {
        const std::string shown = opEntry == message.end() ? "" : writeJsonFragment(*opEntry).value_or("");
        err_ << "lumox-headless: unknown op " << shown << std::endl;
        done();
        return;
    }
    const std::string op = opEntry->get<std::string>();
    if (op == "wait") {
        const auto& ms = message["ms"];
        const auto delay = ms.is_number() && ms.get<double>() > 0 ? static_cast<long>(ms.get<double>()) : 0L;
        asyncAfter(std::chrono::milliseconds(delay), mainLoop_, done);
        return;
    }
    if (op == "restore") {
        bridge_->restoreProxyIfNeeded();
        done();
        return;
    }
    if (op == "window") {
        // The desktop shell's window shown or hidden.
        const auto visible = message.find("visible");
        if (visible != message.end() && visible->is_boolean()) {
            bridge_->setWindowVisible(visible->get<bool>());
        } else {
            err_ << "lumox-headless: op \"window\" needs a Boolean \"visible\"" << std::endl;
        }
        done();
        return;
    }
    if (op == "shutdown") shutdownAndExit();
    err_ << "lumox-headless: unknown op \"" << op << "\"" << std::endl;
    done();
}

void HeadlessHost::shutdownAndExit() {
    finish();
    // The reader thread is blocked on standard input; end the process here.
    std::exit(0);
}

void HeadlessHost::requestShutdown() {
    mainLoop_.async([this] { shutdownAndExit(); });
}

void HeadlessHost::finish() {
    bridge_->shutdown();
    webView_->printLine("{\"shutdown\":true}");
}

int HeadlessHost::run(std::istream& in) {
    std::thread reader([this, &in] {
        std::string line;
        while (std::getline(in, line)) {
            std::mutex mutex;
            std::condition_variable handled;
            bool ready = false;
            mainLoop_.async([&] {
                handleLine(line, [&] {
                    std::lock_guard lock(mutex);
                    ready = true;
                    handled.notify_one();
                });
            });
            std::unique_lock lock(mutex);
            handled.wait(lock, [&] { return ready; });
        }
        mainLoop_.async([this] { mainLoop_.stop(); });
    });
    mainLoop_.run();
    reader.join();
    // End of input: wait until every delivered call has been answered.
    mainLoop_.runUntil([this] { return webView_->answers() >= deliveredCalls_; }, answerWaitLimit);
    finish();
    return 0;
}

}  // namespace lumox
