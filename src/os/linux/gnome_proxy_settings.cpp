/*
 * Turns the wanted proxy state into GSettings changes, one per schema. The same list feeds both
 * ways of writing it: its schema names, or its flattening into command arguments.
 */
#include "os/linux/gnome_proxy_settings.hpp"

namespace lumox {
namespace {

constexpr std::string_view gnomeProxySchema = "org.gnome.system.proxy";

std::string textOf(const GSettingsValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return std::to_string(std::get<std::int32_t>(value));
}

}  // namespace

std::vector<GSettingsSchemaChange> gnomeProxyChanges(const ProxyPorts& ports, bool enabled) {
    const std::string schema(gnomeProxySchema);
    // Switching off yields a single change with a single key.
    if (!enabled) return {{schema, {{"mode", "none"}}}};
    const std::string host(proxyHost);
    // https takes the http port too; only socks uses its own.
    return {
        {schema, {{"mode", "manual"}}},
        {schema + ".http", {{"host", host}, {"port", ports.http}}},
        {schema + ".https", {{"host", host}, {"port", ports.http}}},
        {schema + ".socks", {{"host", host}, {"port", ports.socks}}},
    };
}

std::vector<std::string> schemasOf(const std::vector<GSettingsSchemaChange>& changes) {
    std::vector<std::string> schemas;
    for (const auto& change : changes) schemas.push_back(change.schema);
    return schemas;
}

// Switching on gives seven runs (the mode, then host and port for three schemas), switching off
// gives one.
std::vector<std::vector<std::string>> gsettingsRuns(const std::vector<GSettingsSchemaChange>& changes) {
    std::vector<std::vector<std::string>> runs;
    for (const auto& change : changes) {
        for (const auto& entry : change.keys) runs.push_back({"set", change.schema, entry.key, textOf(entry.value)});
    }
    return runs;
}

}  // namespace lumox
