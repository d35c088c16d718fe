#pragma once

#include "platform/tasks/queue.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lumox {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::optional<std::string> body;
    std::chrono::milliseconds timeout{10000};
    // Redirects are followed as a URL session does, never out of http/https.
    bool followRedirects = true;
    // The largest body accepted, counted after decompression; 0 for no cap.
    // A longer answer is cut off the moment it passes the cap and fails with
    // HttpFailure::tooLarge.
    std::size_t maxBodyBytes = 0;
    // For answers that go on (a stream of lines): the body of a 2xx answer
    // is handed over piece by piece as it arrives, on the session's thread,
    // and the response's body stays empty; returning false ends the
    // transfer. Other answers keep their body as usual. Such a request
    // asks for no compression.
    std::function<bool(std::string_view piece)> onBodyPiece;
    // A transfer that receives nothing for this long fails as timed out;
    // zero for no such limit. `timeout` zero means no overall limit.
    std::chrono::seconds stallTimeout{0};
};

struct HttpResponse {
    long status = 0;
    HttpHeaders headers;  // in arrival order, of the final response
    std::string body;
    std::string finalUrl;
};

// A transport failure: no HTTP answer at all (refused, timed out, bad URL…).
struct HttpFailure {
    int code = 0;  // libcurl's code
    std::string description;
    bool timedOut = false;
    bool tooLarge = false;  // the body passed HttpRequest::maxBodyBytes
    bool cancelled = false;  // HttpSession::cancel ended it
};

inline constexpr std::string_view responseTooLarge = "response too large";
inline constexpr std::string_view transferCancelled = "cancelled";

// Names one transfer of a session, for cancel().
using TransferId = std::uint64_t;

// A transfer's outcome: the answer, or why there is none.
using HttpResult = std::variant<HttpResponse, HttpFailure>;

using HttpCompletion = std::function<void(HttpResult result)>;

// libcurl's multi interface on one thread of its own. Every completion runs
// on that thread, like a URL session's callback queue. Only http and https.
class HttpSession final : public SequencedExecutor {
public:
    HttpSession();
    ~HttpSession() override;
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // The process-wide session.
    static HttpSession& shared();

    TransferId send(HttpRequest request, HttpCompletion completion);
    // Ends the transfer: its completion runs (on the session's thread) with
    // an HttpFailure marked cancelled, unless it had finished already.
    void cancel(TransferId transfer);
    // Runs `task` on the session's thread, after the tasks posted before it.
    void async(Task task) override;
    bool isSessionThread() const;

    // Returns once every completion that was running or due when it was
    // called has returned (the session thread runs them one at a time).
    void waitForRunningCompletions();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumox
