/*
 * Runs HTTP transfers on one thread that owns a libcurl multi handle. Callers on other threads
 * only put transfers and tasks into two queues under a mutex and wake that thread; it starts the
 * transfers, drives them and calls their completions. The easy handles and the map of running
 * transfers belong to that thread alone and therefore need no lock. Cancelling goes through the
 * same queues, so a completion is not called from inside the cancelling call.
 */
#include "platform/http/http_session.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace lumox {
namespace {

// One request from queue to completion. libcurl holds raw pointers to it while it runs, so it
// lives behind a unique_ptr whose moves leave its address unchanged.
struct Transfer {
    TransferId id = 0;
    HttpRequest request;
    HttpCompletion completion;
    HttpResponse response;
    // libcurl does not copy this list; it must stay until the transfer has left the multi handle.
    curl_slist* headerList = nullptr;
    bool bodyTooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const long status = transfer->response.status;
    // A 2xx body with a piece reader goes to that reader only: it is not collected and the size
    // cap does not apply. Other statuses are collected below, so an error text can still be read.
    // A reader that returns false ends the transfer with libcurl's write error.
    if (transfer->request.onBodyPiece && status >= 200 && status <= 299)
        return transfer->request.onBodyPiece(std::string_view(data, length)) ? length : 0;
    const std::size_t cap = transfer->request.maxBodyBytes;
    // A cap of 0 means no limit. With a cap of 100 and 90 bytes held, a piece of 10 fits and one
    // of 11 does not. The min keeps the unsigned subtraction from wrapping. The bytes counted are
    // those after decompression.
    if (cap != 0 && length > cap - std::min(cap, transfer->response.body.size())) {
        // A short count makes libcurl abort the transfer at once.
        transfer->bodyTooLarge = true;
        return 0;
    }
    transfer->response.body.append(data, length);
    return length;
}

// Every socket libcurl opens is close-on-exec.
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Header lines arrive for every response of a redirect chain; only the last
// response's headers are kept.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer->response.headers.clear();
        // The status of the response whose body comes next (a pieced body
        // goes to its reader only for 2xx).
        const auto space = line.find(' ');
        // "HTTP/1.1 200 OK" gives 200 from the three characters after the first space; a line
        // without a space gives 0.
        transfer->response.status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
        return size * count;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    const auto colon = line.find(':');
    // The blank line that closes the headers ends up here. The full length is still returned,
    // since any other count would abort the transfer.
    if (colon == std::string_view::npos) return size * count;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    transfer->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return size * count;
}

}  // namespace


struct HttpSession::Impl {
    CURLM* multi = nullptr;
    // Guards the two queues, incoming and tasks, and nothing else.
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> incoming;
    std::deque<std::function<void()>> tasks;
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    // Finished easy handles, reset and kept for the next transfers: a new
    // handle costs an allocation of its buffers and caches each time.
    std::vector<CURL*> idle;
    // Atomic because the destructor sets it while the loop reads it without the mutex.
    std::atomic<bool> stopping{false};
    std::atomic<TransferId> lastId{0};
    std::thread thread;

    // The thread starts last, once the multi handle that its loop uses exists.
    Impl() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        thread = std::thread([this] { loop(); });
    }

    ~Impl() {
        stopping = true;
        curl_multi_wakeup(multi);
        // After the join no other thread touches the handles, so they are taken down here without
        // the lock: the easy handles leave the multi handle first, and the multi handle goes last.
        thread.join();
        for (auto& [easy, transfer] : running) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            curl_slist_free_all(transfer->headerList);
        }
        for (CURL* easy : idle) curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
    }

    static constexpr std::size_t idleHandlesKept = 8;

    CURL* takeHandle() {
        if (idle.empty()) return curl_easy_init();
        CURL* easy = idle.back();
        idle.pop_back();
        return easy;
    }

    void giveBack(CURL* easy) {
        // When ten transfers end and none begins, eight handles are kept and two are freed.
        if (idle.size() >= idleHandlesKept) {
            curl_easy_cleanup(easy);
            return;
        }
        // Clears every option, so that the method, body and callback pointers of the last transfer
        // do not carry over to the next.
        curl_easy_reset(easy);
        idle.push_back(easy);
    }

    // Runs on the session thread. Each option is set anew, as a handle arrives here either fresh
    // or reset.
    void start(std::unique_ptr<Transfer> transfer) {
        CURL* easy = takeHandle();
        const HttpRequest& request = transfer->request;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
        // Limits the whole transfer, redirects included; libcurl takes 0 as no limit.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
        if (request.stallTimeout.count() > 0) {
            // Less than one byte per second over this many seconds ends the transfer, which lets a
            // long download go on as long as data arrives.
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTimeout.count()));
        }
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // A body read piece by piece asks for no compression: a compressing
        // server holds back what it has until its compressor's buffer fills.
        if (!request.onBodyPiece) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        // The platform's proxy settings never apply: the app itself sets them
        // to the local core, which must not carry the app's own requests.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        if (request.method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (request.method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            // Every other method sends a body, empty when none is given, so a
            // Content-Length always goes out. POST stays curl's own POST, which a
            // 301, 302 or 303 redirect turns into GET as a URL session does.
            const std::string& body = request.body ? *request.body : std::string();
            // The size must be set before the copy: without it libcurl would measure the body up
            // to its first NUL byte.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
            if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        // No "Expect: 100-continue" pause before bodies.
        transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
        for (const auto& [name, value] : request.headers) {
            // libcurl reads "Name:" as an order to leave the header out; "Name;" is its form for
            // sending one with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        curl_multi_add_handle(multi, easy);
        running.emplace(easy, std::move(transfer));
    }

    static HttpFailure cancelledFailure() {
        HttpFailure failure{static_cast<int>(CURLE_ABORTED_BY_CALLBACK), std::string(transferCancelled)};
        failure.cancelled = true;
        return failure;
    }

    // Session thread: ends a running transfer that is still running.
    void cancelRunning(TransferId id) {
        // A transfer that has already finished is not found, and nothing happens: its completion
        // is not called a second time.
        const auto found = std::find_if(running.begin(), running.end(), [id](const auto& entry) { return entry.second->id == id; });
        if (found != running.end()) finish(found->first, CURLE_ABORTED_BY_CALLBACK, true);
    }

    // Ends a transfer for whatever reason, and is where a started transfer gets its completion
    // called. It is taken out of the map first, and its result is complete before the handle is
    // given back.
    void finish(CURL* easy, CURLcode code, bool cancelled = false) {
        auto node = running.extract(easy);
        std::unique_ptr<Transfer> transfer = std::move(node.mapped());
        curl_multi_remove_handle(multi, easy);
        HttpResult result;
        if (cancelled) {
            result = cancelledFailure();
        } else if (code == CURLE_OK) {
            // Has to be read before giveBack, which resets the handle. The address text belongs to
            // the handle too and is copied.
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->response.status);
            char* finalUrl = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &finalUrl);
            transfer->response.finalUrl = finalUrl ? finalUrl : transfer->request.url;
            result = std::move(transfer->response);
        } else if (transfer->bodyTooLarge) {
            result = HttpFailure{static_cast<int>(code), std::string(responseTooLarge), false, true};
        } else {
            // The last flag marks a timeout; libcurl reports the stall limit with the same code as
            // the overall one.
            result = HttpFailure{static_cast<int>(code), curl_easy_strerror(code), code == CURLE_OPERATION_TIMEDOUT};
        }
        giveBack(easy);
        curl_slist_free_all(transfer->headerList);
        // Called on the session thread with the mutex free, so it may send or cancel, but while it
        // runs the other transfers stand still.
        transfer->completion(std::move(result));
    }

    // Each round empties both queues, runs the tasks, starts the new transfers, moves data and
    // finishes what is done.
    void loop() {
        while (!stopping) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            std::deque<std::function<void()>> due;
            {
                // Both queues are swapped in one locked step. A transfer taken here has started
                // before any task queued later runs, which cancel relies on.
                std::lock_guard lock(mutex);
                fresh.swap(incoming);
                due.swap(tasks);
            }
            for (auto& task : due) task();
            for (auto& transfer : fresh) start(std::move(transfer));
            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                // The arguments are copied before finish removes the handle, which makes the
                // message invalid.
                if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
            }
            // Sleeps until a socket is ready, a wakeup comes or a second has passed. A wakeup sent
            // before the poll begins makes it return at once, so work queued after the swap is not
            // left waiting.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
};

HttpSession::HttpSession() : impl_(std::make_unique<Impl>()) {}
HttpSession::~HttpSession() = default;

// Made on first use and destroyed at process exit, which joins its thread.
HttpSession& HttpSession::shared() {
    static HttpSession session;
    return session;
}

bool HttpSession::isSessionThread() const { return std::this_thread::get_id() == impl_->thread.get_id(); }

void HttpSession::waitForRunningCompletions() {
    // On the session thread the wait would be for a task that only this thread can run.
    if (isSessionThread()) return;
    std::promise<void> reached;
    {
        std::lock_guard lock(impl_->mutex);
        // This marker runs in a later round, after the completions of the present one and the
        // tasks queued earlier. Transfers still under way are not waited for.
        impl_->tasks.push_back([&reached] { reached.set_value(); });
    }
    curl_multi_wakeup(impl_->multi);
    reached.get_future().wait();
}

void HttpSession::async(Task task) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->tasks.push_back(std::move(task));
    }
    curl_multi_wakeup(impl_->multi);
}

TransferId HttpSession::send(HttpRequest request, HttpCompletion completion) {
    auto transfer = std::make_unique<Transfer>();
    // Ids start at 1 and are unique across calling threads, since the increment is atomic.
    const TransferId id = ++impl_->lastId;
    transfer->id = id;
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(impl_->multi);
    return id;
}

void HttpSession::cancel(TransferId id) {
    {
        std::lock_guard lock(impl_->mutex);
        // Not started yet: it never will be. Otherwise the session thread has
        // taken it, and the task below runs after it has started.
        const auto waiting = std::find_if(impl_->incoming.begin(), impl_->incoming.end(),
                                          [id](const auto& transfer) { return transfer->id == id; });
        if (waiting != impl_->incoming.end()) {
            // Shared because a std::function must be copyable, which a lambda holding a unique_ptr
            // is not.
            std::shared_ptr<Transfer> transfer = std::move(*waiting);
            impl_->incoming.erase(waiting);
            impl_->tasks.push_back([transfer] { transfer->completion(Impl::cancelledFailure()); });
        } else {
            impl_->tasks.push_back([impl = impl_.get(), id] { impl->cancelRunning(id); });
        }
    }
    curl_multi_wakeup(impl_->multi);
}

}  // namespace lumox
