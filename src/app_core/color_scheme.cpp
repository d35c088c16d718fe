/*
 * Decides whether the window is dark: a portal answer of dark or light settles it, and GTK's hints
 * are read only when neither came.
 */
#include "app_core/color_scheme.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace lumox {

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) {
                          // tolower is undefined for negative values, so bytes above 0x7f go
                          // through unsigned char first.
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace

bool gtkHintsAskForDark(const GtkDarkHints& hints) {
    return hints.preferDarkTheme || endsWithIgnoringCase(hints.themeName, "-dark") ||
           endsWithIgnoringCase(hints.themeVariable, ":dark");
}

bool desktopPrefersDark(std::optional<std::uint32_t> portalColorScheme, const GtkDarkHints& hints) {
    // An empty optional equals no value, so a missing portal falls through both tests.
    if (portalColorScheme == static_cast<std::uint32_t>(PortalColorScheme::preferDark)) return true;
    if (portalColorScheme == static_cast<std::uint32_t>(PortalColorScheme::preferLight)) return false;
    return gtkHintsAskForDark(hints);
}

}  // namespace lumox
