#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumox {

// The XDG desktop portal's org.freedesktop.appearance "color-scheme" values.
enum class PortalColorScheme : std::uint32_t { noPreference = 0, preferDark = 1, preferLight = 2 };

// What GTK itself says about dark colours: gtk-application-prefer-dark-theme
// (settings.ini), the theme's name, and the GTK_THEME variable ("Name:dark").
struct GtkDarkHints {
    bool preferDarkTheme = false;
    std::string themeName;
    std::string themeVariable;
};

// Whether GTK's own hints ask for dark: the preference, a theme named
// "…-dark" (any case: "Breeze-Dark"), or GTK_THEME ending in ":dark".
bool gtkHintsAskForDark(const GtkDarkHints& hints);

// Whether the window shows dark colours. The portal's answer decides when it
// names a preference (1 dark, 2 light); without a portal, with "no
// preference" or a value it does not know, GTK's hints decide.
bool desktopPrefersDark(std::optional<std::uint32_t> portalColorScheme, const GtkDarkHints& hints);

}  // namespace lumox
