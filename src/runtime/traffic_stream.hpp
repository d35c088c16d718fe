#pragma once

#include "platform/http/http_session.hpp"
#include "platform/vocabulary/bridge_error.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/session_traffic.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// One document of the core's GET /traffic stream (mihomo hub/route/server.go
// Traffic): the bytes sent ("up") and received ("down") through the core in
// the last second (tunnel/statistic/manager.go Now). Newer cores also send
// their totals since they started, "upTotal" and "downTotal"; they are read
// when present.
struct TrafficSample {
    std::uint64_t up = 0;
    std::uint64_t down = 0;
    std::optional<std::uint64_t> upTotal;
    std::optional<std::uint64_t> downTotal;

    bool operator==(const TrafficSample&) const = default;
};

// One line of the stream read as a sample; nothing for a line that is no
// such document (up and down must be counts).
std::optional<TrafficSample> parseTrafficLine(std::string_view line);

// Splits the stream's bytes, which arrive in pieces of any size, into its
// lines and reads each.
class TrafficLineReader {
public:
    // The samples of the lines that `piece` completes, in order.
    std::vector<TrafficSample> take(std::string_view piece);

private:
    static constexpr std::size_t longestLine = 4096;
    std::string pending_;
};

// The client of the core's GET /traffic: one stream at a time, read through
// the controller client (with its secret) as chunked JSON lines.
class TrafficStream {
public:
    using SampleHandler = std::function<void(const TrafficSample&)>;
    // Why the stream ended by itself: the core closed it, went away, answered
    // outside 2xx, or sent nothing for `stallTimeout`. Not called after close().
    using EndHandler = std::function<void(const BridgeError&)>;

    // One document a second: a core silent for this long has hung.
    static constexpr std::chrono::seconds stallTimeout{5};

    explicit TrafficStream(ControllerClient& controller) : controller_(controller) {}
    ~TrafficStream();
    TrafficStream(const TrafficStream&) = delete;
    TrafficStream& operator=(const TrafficStream&) = delete;

    // Opens the stream (closing one that is open); the handlers run on the
    // HTTP session's thread.
    void open(SampleHandler onSample, EndHandler onEnd);
    void close();
    bool isOpen() const;

    // The core's totals since it started, from GET /connections (mihomo
    // tunnel/statistic/manager.go Snapshot: uploadTotal, downloadTotal);
    // nothing without a readable answer.
    void readCoreTotals(std::function<void(std::optional<TrafficTotals>)> completion);

private:
    // Shared with the controller's callbacks, which may come after this is gone.
    struct State {
        std::mutex mutex;
        std::optional<TransferId> transfer;
        std::uint64_t generation = 0;  // of the stream open now; older streams' calls are dropped
    };

    ControllerClient& controller_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace lumox
