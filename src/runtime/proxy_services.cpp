/*
 * Carries out a proxy change on a list of services and logs how each one went. A service built
 * from a program holds its argument lists until it is applied, and then makes every run.
 */
#include "runtime/proxy_services.hpp"

#include "platform/system/process.hpp"
#include "platform/text/unicode_text.hpp"

namespace lumox {

// The lines are views into `output`, whose text must outlive them.
std::vector<std::string_view> nonEmptyTrimmedLines(std::string_view output) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        // Either character ends a line, so "a\r\nb" splits into "a", "" and "b", and the empty
        // piece is dropped.
        std::size_t end = output.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = trimUnicodeWhitespace(output.substr(start, end - start));
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// With no runs at all the result is true.
bool runEvery(const std::filesystem::path& program, const std::vector<std::vector<std::string>>& runs) {
    bool ok = true;
    for (const auto& arguments : runs) {
        // Every run is made; one failure only marks the whole as failed.
        if (!runProcess(program, arguments)) ok = false;
    }
    return ok;
}

// Nothing runs here; the closure owns the program and its arguments, so it can be applied later.
ProxyService programService(std::string name, std::filesystem::path program, std::vector<std::vector<std::string>> runs) {
    return {std::move(name),
            [program = std::move(program), runs = std::move(runs)] { return runEvery(program, runs); }};
}

void applyToProxyServices(const std::vector<ProxyService>& services, bool enabled, std::string_view logPrefix,
                          std::string_view noServicesLine, DiagnosticLog& log) {
    if (services.empty()) {
        log.append(noServicesLine);
        return;
    }
    const std::string action = enabled ? "enable" : "disable";
    for (const auto& service : services) {
        const bool ok = service.apply();
        log.append(std::string(logPrefix) + action + ": " + service.name + "=" + (ok ? "true" : "false"));
    }
}

}  // namespace lumox
