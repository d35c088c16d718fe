#include "bridge/commands/shell_commands.hpp"

#include "bridge/commands/command_support.hpp"

#include <array>
#include <cmath>

namespace lumox {
namespace {

bool isLanguageCode(const Json* value) {
    static constexpr std::array<std::string_view, 5> codes = {"zh", "zhHant", "en", "ja", "ko"};
    if (!value || !value->is_string()) return false;
    for (std::string_view code : codes)
        if (value->get_ref<const std::string&>() == code) return true;
    return false;
}

// A number, or a text of digits (the panel's PHP may give either).
std::optional<double> numberFrom(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stod(text);
}

}  // namespace

PagePlan pagePlanFromArgs(const Json& args) {
    const Json* first = firstArgument(args);
    if (!first || !first->is_object()) return {};
    PagePlan plan;
    auto planId = first->find("planId");
    plan.hasPlan = planId != first->end() && !planId->is_null() && !(planId->is_boolean() && !planId->get<bool>()) &&
                   !(numberFrom(*planId) == 0.0);
    auto expiredAt = first->find("expiredAt");
    if (expiredAt != first->end() && !expiredAt->is_null()) {
        // Anything unreadable counts as 0: Xboard takes it for a plan past its end.
        const std::optional<double> seconds = numberFrom(*expiredAt);
        plan.expiresAt = seconds && std::isfinite(*seconds) ? static_cast<long long>(*seconds) : 0;
    }
    return plan;
}

void registerShellCommands(CommandTable& table, ShellCommandParts parts) {
    table.add("setLanguage", [parts](const Json& args, Resolve resolve, Reject) {
        const Json* first = firstArgument(args);
        if (!isLanguageCode(first)) {
            resolve(false);
            return;
        }
        parts.setLanguage(first->get<std::string>());
        resolve(true);
    });
    table.add("reportPlan", [parts](const Json& args, Resolve resolve, Reject) {
        parts.setPlan(pagePlanFromArgs(args));
        resolve(true);
    });
}

}  // namespace lumox
