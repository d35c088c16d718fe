/*
 * Reads the core's traffic stream: bytes come in pieces from the controller client, are joined
 * into lines, parsed and handed on as samples. The shared state holds the open transfer and a
 * generation number that both open() and close() raise, so callbacks of an earlier stream find a
 * different number and return. Handlers are called with the state's mutex released.
 */
#include "runtime/traffic_stream.hpp"

#include "platform/text/json_bounds.hpp"

#include <memory>

namespace lumox {
namespace {

// Gives a count only for a non-negative whole number: -1, 1.5 and "7" all give nothing.
std::optional<std::uint64_t> countField(const Json& document, const char* name) {
    const auto field = document.find(name);
    if (field == document.end() || !field->is_number_unsigned()) return std::nullopt;
    return field->get<std::uint64_t>();
}

}  // namespace

std::optional<TrafficSample> parseTrafficLine(std::string_view line) {
    const Json document = parseJsonWithinDepth(std::string(line));
    if (!document.is_object()) return std::nullopt;
    const auto up = countField(document, "up");
    const auto down = countField(document, "down");
    if (!up || !down) return std::nullopt;
    return TrafficSample{*up, *down, countField(document, "upTotal"), countField(document, "downTotal")};
}

// A piece {"up":1, gives no sample and waits in pending_; a next piece "down":2} with a line break
// and {"up" completes one sample and leaves {"up" waiting.
std::vector<TrafficSample> TrafficLineReader::take(std::string_view piece) {
    std::vector<TrafficSample> samples;
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            // A line that never ends is no document of the core's: dropped.
            if (pending_.size() + piece.size() > longestLine) pending_.clear();
            else pending_.append(piece);
            break;
        }
        pending_.append(piece.substr(0, end));
        piece.remove_prefix(end + 1);
        if (auto sample = parseTrafficLine(pending_)) samples.push_back(*sample);
        pending_.clear();
    }
    return samples;
}

TrafficStream::~TrafficStream() { close(); }

void TrafficStream::open(SampleHandler onSample, EndHandler onEnd) {
    // Must come before the lock below: close() takes the same mutex, which is not recursive.
    close();
    std::lock_guard lock(state_->mutex);
    const std::uint64_t generation = ++state_->generation;
    auto reader = std::make_shared<TrafficLineReader>();
    // The controller's calls may come before open() has returned: the lock
    // held here keeps them waiting until the stream is recorded.
    const auto current = [state = state_, generation] {
        std::lock_guard held(state->mutex);
        return state->generation == generation && state->transfer.has_value();
    };
    state_->transfer = controller_.traffic().openStream(
        stallTimeout,
        [current, reader, onSample = std::move(onSample)](std::string_view piece) {
            if (!current()) return;
            // current() has released the mutex by now, so the handler may call isOpen() or
            // close(), which lock it again.
            for (const TrafficSample& sample : reader->take(piece)) onSample(sample);
        },
        [state = state_, generation, onEnd = std::move(onEnd)](ControllerBody body) {
            {
                std::lock_guard held(state->mutex);
                if (state->generation != generation || !state->transfer) return;
                // Cleared before onEnd, so that isOpen() is already false there and a later
                // close() has no transfer left to end.
                state->transfer.reset();
            }
            if (const auto* error = std::get_if<BridgeError>(&body)) {
                onEnd(*error);
            } else {
                const long status = std::get<HttpResponse>(body).status;
                // A normal end is reported as an error too: status 200 gives "stream ended", 503
                // gives "HTTP 503".
                onEnd(status >= 200 && status <= 299 ? BridgeError::network(0, "stream ended")
                                                     : BridgeError::httpStatus(status, "HTTP " + std::to_string(status)));
            }
        });
}

void TrafficStream::close() {
    std::optional<TransferId> transfer;
    {
        std::lock_guard lock(state_->mutex);
        // Taken out under the lock but closed after it is released; a second close() finds no
        // transfer and only raises the generation.
        transfer.swap(state_->transfer);
        ++state_->generation;
    }
    if (transfer) controller_.traffic().closeStream(*transfer);
}

void TrafficStream::readCoreTotals(std::function<void(std::optional<TrafficTotals>)> completion) {
    // Captures neither this object nor its generation, so close() does not hold the answer back:
    // the caller has to recognise a late one itself.
    controller_.connections().snapshot([completion = std::move(completion)](const ControllerResult& result) {
        const Json* body = controllerError(result) ? nullptr : replyBody(result);
        if (!body || !body->is_object()) return completion(std::nullopt);
        const auto up = countField(*body, "uploadTotal");
        const auto down = countField(*body, "downloadTotal");
        if (!up || !down) return completion(std::nullopt);
        completion(TrafficTotals{*up, *down});
    });
}

bool TrafficStream::isOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->transfer.has_value();
}

}  // namespace lumox
