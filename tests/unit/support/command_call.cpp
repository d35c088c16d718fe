#include "support/command_call.hpp"

#include "support/wait_until.hpp"

#include <future>
#include <memory>

namespace lumox::testing {

CommandAnswer callCommand(const CommandTable& table, const std::string& name, const Json& args,
                          std::chrono::milliseconds limit) {
    // Shared with the callbacks, which may run on another thread.
    auto settled = std::make_shared<std::promise<CommandAnswer>>();
    table.handle(
        name, args, [settled](const Json& value) { settled->set_value(CommandAnswer{value, std::nullopt}); },
        [settled](std::string literal) { settled->set_value(CommandAnswer{Json::parse(literal), std::nullopt}); },
        [settled](const BridgeError& error) { settled->set_value(CommandAnswer{std::nullopt, error}); });
    return awaited(settled->get_future(), limit);
}

}  // namespace lumox::testing
