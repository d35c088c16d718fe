#include "bridge/command_table.hpp"

#include "platform/vocabulary/redaction.hpp"

namespace lumox {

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
