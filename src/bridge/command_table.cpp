#include "bridge/command_table.hpp"

#include "platform/redaction.hpp"
#include "platform/unicode_text.hpp"

#include <array>

namespace lumox {

bool boolArg(const Json* value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) {
        const double number = value->get<double>();
        return number == 1.0;  // 0 gives false; other numbers are not Booleans
    }
    if (value->is_object()) {
        for (const char* key : {"enabled", "openAtLogin", "autoLaunch"}) {
            auto entry = value->find(key);
            if (entry != value->end() && entry->is_boolean()) return entry->get<bool>();
        }
        return false;
    }
    if (value->is_string()) {
        static constexpr std::array<std::string_view, 6> yes = {"1", "true", "yes", "on", "启用", "开启"};
        const std::string lower = lowercased(value->get_ref<const std::string&>());
        for (auto word : yes)
            if (lower == word) return true;
    }
    return false;
}

void CommandTable::add(std::string name, CommandHandler handler) {
    handlers_[std::move(name)] = [handler = std::move(handler)](const Json& args, Resolve resolve, ResolveLiteral, Reject reject) {
        handler(args, std::move(resolve), std::move(reject));
    };
}

void CommandTable::add(std::string name, LiteralCommandHandler handler) { handlers_[std::move(name)] = std::move(handler); }

void CommandTable::handle(const std::string& name, const Json& args, Resolve resolve, ResolveLiteral resolveLiteral,
                          Reject reject) const {
    log_.append("native.bridge.call: " + name + " " + bridgeArgsPreview(args));
    auto found = handlers_.find(name);
    if (found == handlers_.end()) {
        resolve(false);
        return;
    }
    found->second(args, std::move(resolve), std::move(resolveLiteral), std::move(reject));
}

}  // namespace lumox
