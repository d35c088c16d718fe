#pragma once

#include "app_core/shell_texts.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace lumox {

// What the tray shows, as the shell last learnt it from the bridge.
struct TrayState {
    ShellLanguage language = ShellLanguage::zh;
    bool connected = false;
    // A connect or disconnect the tray asked for has not ended yet.
    bool busy = false;
    std::string mode = "rule";  // "rule", "global" or "direct"
    std::vector<std::string> nodes;
    std::string currentNode;  // empty: none chosen

    bool operator==(const TrayState&) const = default;
};

enum class TrayAction { none, toggleConnection, setMode, selectNode, showWindow, quit };

// One entry of the tray menu. Radio entries of one section form a group;
// `value` is the mode or node name an entry stands for.
struct TrayEntry {
    enum class Kind { item, radio, separator, submenu };
    Kind kind = Kind::item;
    std::string label;
    TrayAction action = TrayAction::none;
    std::string value;
    bool enabled = true;
    bool checked = false;
    std::vector<TrayEntry> children;

    bool operator==(const TrayEntry&) const = default;
};

// The most nodes the submenu lists; the others are a click away in the
// window (a subscription can hold thousands).
inline constexpr std::size_t trayNodeLimit = 100;

// The menu, top to bottom: the connection's state (not clickable), connect
// or disconnect, the three modes, the node submenu, show window and quit.
std::vector<TrayEntry> trayMenuEntries(const TrayState& state);

// The icon and its texts: the connected or the idle icon, the status line as
// the tooltip's and the icon's description.
struct TrayLook {
    std::string iconName;  // "lumox" or "lumox-off"
    std::string title;     // the app's name
    std::string status;

    bool operator==(const TrayLook&) const = default;
};
TrayLook trayLook(const TrayState& state);

}  // namespace lumox
