/*
 * Builds the parts of the native side, wires their callbacks and carries messages between the page
 * and the command table. A page message is decoded, given answer callbacks bound to its call id
 * and dispatched by name; the answer becomes a script that is evaluated in the web view on the
 * main queue. Events the parts raise themselves, such as a core recovery or a traffic reading,
 * take the same hop. Because that queue is sequenced, the order of posting decides the order in
 * which the page and the shell hear of things.
 */
#include "bridge/native_bridge.hpp"

#include "bridge/commands/config_commands.hpp"
#include "bridge/commands/core_commands.hpp"
#include "bridge/commands/delay_commands.hpp"
#include "bridge/commands/diagnostics_commands.hpp"
#include "bridge/commands/proxy_commands.hpp"
#include "bridge/commands/shell_commands.hpp"
#include "bridge/commands/system_commands.hpp"
#include "bridge/commands/traffic_commands.hpp"
#include "bridge/commands/web_commands.hpp"
#include "bridge/literals.hpp"
#include "bridge/page_message.hpp"
#include "lumox/build_settings.hpp"

#include <cstdlib>

namespace lumox {
namespace {

CoreSearch coreSearchFor(const DataPaths& paths, const BridgeOptions& options) {
    const char* path = std::getenv("PATH");
    // A coreSearchPath given in the options wins over PATH even when it is empty. An unset PATH
    // becomes an empty string, because a std::string cannot be built from a null pointer.
    return CoreSearch{options.requestedCore, paths.appSupportPath, paths.libsPath,
                      options.coreSearchPath.value_or(path ? path : "")};
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order written here,
// and many take references to earlier ones. The callback given to settings_ reads selection_,
// which is built later, so it must not be called until then. Moving a member in the class
// therefore means checking what its constructor and its callbacks use.
NativeBridge::NativeBridge(Platform platform, SequencedExecutor& mainQueue, BridgeOptions options)
    : platform_(std::move(platform)),
      paths_(DataPaths::from(platform_)),
      options_(std::move(options)),
      mainQueue_(mainQueue),
      log_(std::make_shared<DiagnosticLog>(paths_.logPath)),
      osBackends_(makeOsBackends(platform_, options_.launchProgram)),
      protectedStore_(std::string(build_settings::scramblerKeyText), platform_.userName),
      settings_(paths_.settingsPath, paths_.launchAgentPath, [this] { return selection_.remembered(); }),
      controllerSecret_(paths_.appSupportPath / ".lumox-controller-secret"),
      runtimeConfig_(paths_, protectedStore_, settings_, *log_, options_.ports,
                     [this] { return controllerSecret_.value(); }),
      controller_(options_.ports.controllerBaseURL(), controllerSecret_, *log_),
      supervisor_(platform_, paths_, settings_, runtimeConfig_, controller_, log_, options_.ports, options_.timings,
                  coreSearchFor(paths_, options_)),
      systemProxy_(*osBackends_.systemProxy, settings_, *log_, options_.ports.http, options_.ports.socks),
      selection_(controller_, supervisor_, systemProxy_, settings_, *log_),
      healthCheck_(controller_, selection_, *log_,
                   options_.healthProbeURL.empty() ? std::string(build_settings::healthProbeURL) : options_.healthProbeURL),
      latencyTest_(LatencyTest::throughController(controller_, healthCheck_.probe()), *log_),
      coreWatch_(supervisor_, controller_, selection_, systemProxy_, *log_,
                 [this](CoreWatch::Recovery recovery) {
                     // The listener and the web view belong to the main queue, so the recovery is
                     // copied into a task there. The page's script goes first, then the general
                     // proxy state event, then the one that says how the recovery ended.
                     mainQueue_.async([this, recovery] {
                         evaluateInPage(std::string(CoreWatch::pageScriptFor(recovery)));
                         tellShell(ShellEvent::proxyState);
                         tellShell(recovery == CoreWatch::Recovery::restarted ? ShellEvent::reconnected
                                                                              : ShellEvent::connectionLost);
                     });
                 }),
      tunMode_(settings_, runtimeConfig_, supervisor_, selection_, controller_, *log_, TunCheck::forPlatform(platform_, paths_)),
      configuration_({paths_, settings_, protectedStore_, runtimeConfig_, controller_, supervisor_, selection_, *log_,
                      HttpSession::shared()}),
      connectFlow_(configuration_, supervisor_, selection_, controller_, healthCheck_, systemProxy_, *log_),
      migration_(paths_, protectedStore_),
      httpRelay_(settings_, controller_, *log_, options_.ports),
      launchAtLogin_(*osBackends_.loginItem, settings_, *log_),
      externalLinks_(osBackends_.opener, *log_),
      trafficStream_(controller_),
      trafficMeter_(trafficStream_, *log_,
                    [this](const TrafficReading& reading) {
                        // The script is built before the hop and captured by value, so the task
                        // does not depend on the reading, which is only a reference here.
                        mainQueue_.async([this, script = trafficEventScript(reading)] { evaluateInPage(script); });
                    }),
      commands_(*log_) {
    // The page's "lumox-node-replaced" event: the remembered node left the
    // subscription and another took its place.
    selection_.setReplacementHandler([this](const std::string& previous, const std::string& current) {
        // Node names come from outside the program, so they go through jsonLiteral; a quote or a
        // line break in one is escaped and cannot cut the script short.
        const std::string script = "window.dispatchEvent(new CustomEvent(\"lumox-node-replaced\",{detail:" +
                                   jsonLiteral(Json{{"previous", previous}, {"name", current}}) + "}))";
        mainQueue_.async([this, script] { evaluateInPage(script); });
    });
    // The observer and the commands are set before startUp loads the remembered proxy state, so a
    // change of desire reported from then on finds the meter connected to it. The destructor takes
    // the observer away again.
    systemProxy_.setDesireObserver([this](bool enabled) { trafficMeter_.setConnected(enabled); });
    registerCommands();
    startUp();
}

// The system proxy outlives the meter and may still be told a change.
NativeBridge::~NativeBridge() { systemProxy_.setDesireObserver({}); }

void NativeBridge::setWindowVisible(bool visible) { trafficMeter_.setWindowVisible(visible); }

void NativeBridge::setWebView(std::weak_ptr<WebView> webView) { webView_ = std::move(webView); }

// False means that no answer will follow: the message could not be decoded, was a log entry or
// held no call. A call refused for its nesting returns true, because its rejection is still sent
// to the page.
bool NativeBridge::didReceiveScriptMessage(std::string_view handlerName, std::string_view bodyText) {
    std::optional<PageMessage> message = decodePageMessage(handlerName, bodyText);
    if (!message) return false;
    if (message->isLog) {
        log_->appendWebLog(message->logEntry);
        return false;
    }
    std::optional<ScriptCall>& call = message->call;
    if (!call) return false;
    // The id is copied out because the callbacks below can run after the decoded message is gone.
    const std::string callId = call->id;
    if (call->nestedTooDeeply) {
        log_->append("native.bridge.refused: " + call->name + " " + std::string(nestedTooDeeplyMessage));
        // This refusal bypasses dispatch, so no shell events follow it.
        mainQueue_.async([this, callId] { reject(callId, std::string(nestedTooDeeplyMessage)); });
        return true;
    }
    // The answers always hop to the main queue, even from the main thread, so
    // the page sees them in the order the callbacks were called.
    dispatch(
        call->name, call->args,
        [this, callId](const Json& value) { mainQueue_.async([this, callId, value] { resolve(callId, value); }); },
        [this, callId](std::string literal) {
            // An answer already written as a literal is moved into the script and not parsed or
            // copied as Json, which matters for very large ones. The script is complete before the
            // task is posted.
            mainQueue_.async([this, script = resolveScriptWithLiteral(callId, std::move(literal))] { evaluateInPage(script); });
        },
        [this, callId](const BridgeError& error) {
            mainQueue_.async([this, callId, message = error.description] { reject(callId, message); });
        });
    return true;
}

// Wraps the three ways of settling a call so that each one answers first and then calls settled.
// The answer callbacks from didReceiveScriptMessage post to the main queue, and settled posts
// after them, so the page has its answer before the shell is told.
void NativeBridge::dispatch(const std::string& name, const Json& args, Resolve resolve, ResolveLiteral resolveLiteral,
                            Reject reject) {
    // Each settle is followed, on the main queue, by the shell's events.
    auto settled = [this, name] {
        mainQueue_.async([this, name] {
            // The events depend on the command's name alone, so they are sent after a rejection as
            // well.
            for (ShellEvent event : shellEventsAfter(name)) tellShell(event);
        });
    };
    commands_.handle(
        name, args,
        [resolve = std::move(resolve), settled](const Json& value) {
            resolve(value);
            settled();
        },
        [resolveLiteral = std::move(resolveLiteral), settled](std::string literal) {
            resolveLiteral(std::move(literal));
            settled();
        },
        [reject = std::move(reject), settled](const BridgeError& error) {
            reject(error);
            settled();
        });
}

void NativeBridge::evaluateInPage(const std::string& script) {
    // The bridge does not keep the web view alive. Before one is set, or once it is gone, the
    // script is dropped silently.
    if (auto webView = webView_.lock()) webView->evaluateJavaScript(script);
}

void NativeBridge::resolve(const std::string& id, const Json& result) { evaluateInPage(resolveScript(id, result)); }

void NativeBridge::reject(const std::string& id, const std::string& message) { evaluateInPage(rejectScript(id, message)); }

// Handlers keep references to this object's parts, as the traffic command does with the meter, so
// the table must not be used after the bridge is destroyed. Each braced list fills its parts
// struct by position; reordering the fields there means reordering them here.
void NativeBridge::registerCommands() {
    registerConfigCommands(commands_, {platform_, options_.ports, settings_, runtimeConfig_, configuration_, selection_, systemProxy_});
    registerProxyCommands(commands_, {connectFlow_, selection_, tunMode_, settings_, supervisor_, controller_, *log_,
                                      serverListQueue_});
    registerSystemCommands(commands_, {launchAtLogin_, externalLinks_, settings_});
    registerWebCommands(commands_, httpRelay_);
    registerCoreCommands(commands_, controller_);
    registerDiagnosticsCommands(commands_, {platform_, paths_, controller_, externalLinks_});
    registerShellCommands(commands_, {[this](std::string language) {
                                          // One mutex covers both the language and the plan, so
                                          // any code that touches either field has to hold it.
                                          std::lock_guard lock(pageFactsMutex_);
                                          pageLanguage_ = std::move(language);
                                      },
                                      [this](PagePlan plan) {
                                          std::lock_guard lock(pageFactsMutex_);
                                          pagePlan_ = plan;
                                      }});
    registerTrafficCommands(commands_, trafficMeter_);
    registerDelayCommands(commands_, {supervisor_, latencyTest_});
}

void NativeBridge::restoreProxyIfNeeded() {
    // The inner hop is needed because the shell listener may be used on the main queue only,
    // whichever thread the restore finishes on.
    connectFlow_.restoreIfNeeded([this] { mainQueue_.async([this] { tellShell(ShellEvent::proxyState); }); });
}

}  // namespace lumox
