/*
 * Condenses the outcome of a delay test into a DelayReading, leaving defaults for whatever the
 * answer lacks.
 */
#include "runtime/controller/delay_reading.hpp"

#include "platform/text/json_bounds.hpp"

namespace lumox {

DelayReading readDelayReply(const HttpResult& result) {
    DelayReading reading;
    if (const auto* failure = std::get_if<HttpFailure>(&result)) {
        reading.transferTimedOut = failure->timedOut;
        reading.message = failure->description;
        return reading;
    }
    const auto& response = std::get<HttpResponse>(result);
    // Set before parsing, so a body that is not JSON still leaves its status for timedOut().
    reading.answered = true;
    reading.status = response.status;
    const Json body = parseJsonWithinDepth(response.body);
    if (!body.is_object()) return reading;
    // A fraction such as 12.5 or a quoted "12" is not taken; the delay stays 0 and works() is
    // false.
    if (auto delay = body.find("delay"); delay != body.end() && delay->is_number_integer())
        reading.delay = delay->get<long long>();
    if (auto message = body.find("message"); message != body.end() && message->is_string())
        reading.message = message->get<std::string>();
    return reading;
}

}  // namespace lumox
