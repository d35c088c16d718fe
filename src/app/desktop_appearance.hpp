#pragma once

#include "app_core/color_scheme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumox {

// Follows the desktop's light or dark preference: the XDG desktop portal's
// org.freedesktop.appearance color-scheme (read, then its SettingChanged
// signal), with GTK's own hints as the fallback. It sets GTK's
// gtk-application-prefer-dark-theme, from which WebKitGTK derives the page's
// prefers-color-scheme (and GTK the window's title bar), live.
class DesktopAppearance {
public:
    // `report` receives one diagnostic line whenever the look changes.
    explicit DesktopAppearance(std::function<void(const std::string&)> report);
    ~DesktopAppearance();
    DesktopAppearance(const DesktopAppearance&) = delete;
    DesktopAppearance& operator=(const DesktopAppearance&) = delete;

    // Applies GTK's hints at once and asks the portal; needs GTK initialised.
    void start();

private:
    static void onBus(GObject* source, GAsyncResult* result, gpointer self);
    static void onReadOne(GObject* source, GAsyncResult* result, gpointer self);
    static void onReadLegacy(GObject* source, GAsyncResult* result, gpointer self);
    static void onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                 GVariant* parameters, gpointer self);
    static void onThemeName(GObject*, GParamSpec*, gpointer self);

    void read(const char* method, GAsyncReadyCallback done);
    // Takes a read's answer, (v), over.
    void takeAnswer(GVariant* answer);
    void apply();

    std::function<void(const std::string&)> report_;
    GtkSettings* settings_ = nullptr;
    GtkDarkHints gtkHints_;
    std::optional<std::uint32_t> portalColorScheme_;
    std::optional<bool> shownDark_;
    GCancellable* cancellable_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    guint subscription_ = 0;
    gulong themeHandler_ = 0;
};

}  // namespace lumox
