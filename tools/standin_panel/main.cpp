// lumox-standin-panel: an in-memory stand-in for the service's Xboard panel,
// answering its HTTP API in the panel's own shapes, for tests and demos.
//
//   lumox-standin-panel [--port N] [--email ADDRESS] [--password TEXT]
//                       [--node-port N]... [--node NAME=HOST:PORT]...
//                       [--fail-subscribe 404|500|empty] [--date-offset SECONDS]
//                       [--expired-at UNIX_TIME | --never-expires] [--no-plan] [--banned]
//                       [--app-name NAME] [--currency CODE] [--currency-symbol TEXT] [--no-app-url]
//
// It listens on 127.0.0.1 and prints {"port":N} as its first line once it
// accepts requests; SIGTERM or SIGINT stops it.
#include "demo_data.hpp"
#include "nodes.hpp"
#include "options.hpp"
#include "panel_clock.hpp"
#include "router.hpp"
#include "routes.hpp"
#include "state.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <stdexcept>
#include <thread>

namespace {

using namespace lumox::standin;

int fail(const std::string& problem) {
    std::cerr << "lumox-standin-panel: " << problem << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    PanelOptions options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        return fail(std::string(error.what()) + "\n" + usageText());
    }
    if (options.showHelp) {
        std::cout << usageText();
        return 0;
    }

    // The stop signals wait for sigwait below; every thread started from here
    // on inherits the block, so none of them is interrupted by one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    // Answers go out at once, as a PHP panel behind a web server sends them;
    // with Nagle's delay a kept-alive client waits ~40 ms for each answer.
    server.set_tcp_nodelay(true);
    const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                       : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(options.port));

    const std::int64_t started = unixNow();
    const Account account = demoAccount(options, started);
    PanelState state({account}, demoTickets(account.id));
    SubscriptionSettings subscription;
    subscription.mainGroup = options.appName;
    try {
        subscription.nodes =
            subscriptionNodes(options.nodes, "127.0.0.1", static_cast<std::uint16_t>(port), options.appName);
    } catch (const std::invalid_argument& error) {
        return fail(error.what());
    }
    subscription.failure = options.subscribeFailure;

    Router router(state, static_cast<std::uint16_t>(port), options.dateOffsetSeconds);
    addPassportRoutes(router, state);
    const SiteSettings site{options.currency, options.currencySymbol, options.withoutAppUrl};
    addGuestRoutes(router, site);
    addUserRoutes(router, state, site);
    addTicketRoutes(router, state);
    addAccountRoutes(router);
    addClientRoutes(router, state, subscription);
    addOssRoutes(router);
    router.install(server);

    std::atomic<bool> listenEnded = false;
    std::thread serving([&] {
        server.listen_after_bind();
        listenEnded = true;
    });
    while (!server.is_running() && !listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (listenEnded) {
        serving.join();
        return fail("the server stopped before accepting requests");
    }
    std::cout << "{\"port\":" << port << "}" << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    serving.join();
    return 0;
}
