#include "runtime/health_check.hpp"

#include "platform/address_parts.hpp"
#include "platform/json_bounds.hpp"
#include "platform/percent_encoding.hpp"

namespace lumox {

std::string percentEncodeQueryValue(std::string_view text) { return percentEncode(text, "-._~:/?@!$'()*,;"); }

HealthCheck::HealthCheck(ControllerClient& controller, ProxySelection& selection, DiagnosticLog& log,
                         std::string probeURL, HttpSession& session)
    : controller_(controller), selection_(selection), log_(log), probeURL_(std::move(probeURL)), session_(session) {}

std::string HealthCheck::delayURL(const std::string& group) const {
    return controller_.base() + "/proxies/" + percentEncodePathComponent(group) +
           "/delay?timeout=6000&url=" + percentEncodeQueryValue(probeURL_);
}

void HealthCheck::checkSelectedProxyConnectivity(std::function<void(bool)> completion) {
    selection_.resolveSelectorGroup(selection_.effectiveGroup(), [this, completion = std::move(completion)](const std::string& group) mutable {
        measure(group, std::move(completion));
    });
}

void HealthCheck::measure(const std::string& group, std::function<void(bool)> completion) {
    const std::string url = delayURL(group);
    if (!isValidHttpURL(url)) {
        completion(false);
        return;
    }
    HttpRequest request;
    request.url = url;
    request.timeout = requestTimeout;
    request.headers = controller_.authorizationHeaders();
    session_.send(std::move(request), [this, completion = std::move(completion)](HttpResult result) {
        long status = 0;
        long long delay = 0;
        const auto* response = std::get_if<HttpResponse>(&result);
        if (response) {
            status = response->status;
            const Json body = parseJsonWithinDepth(response->body);
            if (body.is_object()) {
                auto found = body.find("delay");
                if (found != body.end() && found->is_number_integer()) delay = found->get<long long>();
            }
        }
        const bool available = response && status >= 200 && status <= 299 && delay > 0;
        log_.append(std::string("native.proxy.health: available=") + (available ? "true" : "false") +
                    " status=" + std::to_string(status) + " delay=" + std::to_string(delay) +
                    " node=" + selection_.remembered().name);
        completion(available);
    });
}

}  // namespace lumox
