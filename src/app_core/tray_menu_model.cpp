/*
 * Builds the tray menu and the tray icon's texts from a TrayState alone, as plain data without
 * toolkit calls. trayMenuEntries lists the entries from top to bottom and takes its status line
 * from trayLook, so the menu and the icon's description say the same. An entry carries the action
 * to run and, for modes and nodes, the name to run it with. Entries that only inform have the
 * action none and are disabled.
 */
#include "app_core/tray_menu_model.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace lumox {
namespace {

TrayEntry item(std::string label, TrayAction action, bool enabled = true) {
    TrayEntry entry;
    entry.label = std::move(label);
    entry.action = action;
    entry.enabled = enabled;
    return entry;
}

TrayEntry radio(std::string label, TrayAction action, std::string value, bool checked) {
    TrayEntry entry = item(std::move(label), action);
    entry.kind = TrayEntry::Kind::radio;
    entry.value = std::move(value);
    entry.checked = checked;
    return entry;
}

TrayEntry separator() {
    TrayEntry entry;
    entry.kind = TrayEntry::Kind::separator;
    return entry;
}

TrayEntry connectionEntry(const TrayState& state) {
    // While busy, the label depends on connected: true reads as disconnecting, false as
    // connecting. The entry is then disabled and has no action, so it cannot start a second
    // request.
    if (state.busy) {
        return item(std::string(shellText(state.connected ? ShellText::disconnecting : ShellText::connecting, state.language)),
                    TrayAction::none, false);
    }
    return item(std::string(shellText(state.connected ? ShellText::disconnect : ShellText::connect, state.language)),
                TrayAction::toggleConnection);
}

TrayEntry nodeSubmenu(const TrayState& state) {
    TrayEntry submenu = item(std::string(shellText(ShellText::nodes, state.language)), TrayAction::none);
    submenu.kind = TrayEntry::Kind::submenu;
    // An empty list still gets one disabled line, so the submenu never opens blank.
    if (state.nodes.empty()) {
        submenu.children.push_back(item(std::string(shellText(ShellText::noNodes, state.language)), TrayAction::none, false));
        return submenu;
    }
    const std::size_t shown = std::min(state.nodes.size(), trayNodeLimit);
    for (std::size_t index = 0; index < shown; ++index) {
        const std::string& node = state.nodes[index];
        submenu.children.push_back(radio(node, TrayAction::selectNode, node, node == state.currentNode));
    }
    if (shown < state.nodes.size()) {
        // The chosen node stays in sight when it lies beyond the limit.
        auto rest = state.nodes.begin() + static_cast<std::ptrdiff_t>(shown);
        // Only the nodes past the limit are searched, since one within it is already listed and
        // checked. With 250 nodes and the chosen one at index 180, the submenu holds 100 + 1 radio
        // entries and the entry for more nodes.
        if (!state.currentNode.empty() && std::find(rest, state.nodes.end(), state.currentNode) != state.nodes.end())
            submenu.children.push_back(radio(state.currentNode, TrayAction::selectNode, state.currentNode, true));
        submenu.children.push_back(item(std::string(shellText(ShellText::moreNodes, state.language)), TrayAction::showWindow));
    }
    return submenu;
}

}  // namespace

std::vector<TrayEntry> trayMenuEntries(const TrayState& state) {
    std::vector<TrayEntry> entries;
    const TrayLook look = trayLook(state);
    entries.push_back(item(look.status, TrayAction::none, false));
    entries.push_back(connectionEntry(state));
    entries.push_back(separator());
    static constexpr std::array<std::pair<const char*, ShellText>, 3> modes = {
        {{"rule", ShellText::ruleMode}, {"global", ShellText::globalMode}, {"direct", ShellText::directMode}}};
    // The value is the fixed mode name, not the translated label. A state.mode outside the three
    // leaves all of them unchecked.
    for (const auto& [mode, text] : modes)
        entries.push_back(radio(std::string(shellText(text, state.language)), TrayAction::setMode, mode, state.mode == mode));
    entries.push_back(nodeSubmenu(state));
    entries.push_back(separator());
    entries.push_back(item(std::string(shellText(ShellText::showWindow, state.language)), TrayAction::showWindow));
    entries.push_back(separator());
    entries.push_back(item(std::string(shellText(ShellText::quit, state.language)), TrayAction::quit));
    return entries;
}

TrayLook trayLook(const TrayState& state) {
    return {state.connected ? "lumox" : "lumox-off", "LUMOX",
            connectionStatusText(state.language, state.connected, state.currentNode)};
}

}  // namespace lumox
