#pragma once

#include "app/status_tooltip.hpp"
#include "app_core/tray_menu_model.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumox {

// The tray item (a StatusNotifierItem through the ayatana indicator): its
// icon, tooltip and menu as the model describes them. A click on an entry
// goes to `onAction` with the entry's action and value; the show-window
// entry of a middle click (which the indicator routes to it) goes to
// `onMiddleClick` instead.
class TrayMenu {
public:
    using ActionHandler = std::function<void(TrayAction action, const std::string& value)>;

    TrayMenu(std::filesystem::path iconsFolder, ActionHandler onAction, std::function<void()> onMiddleClick);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // Rebuilds the menu when its entries changed; sets icon and tooltip.
    void show(const std::vector<TrayEntry>& entries, const TrayLook& look);

private:
    static void activated(GtkMenuItem* item, gpointer self);
    void fill(GtkWidget* menu, const std::vector<TrayEntry>& entries);
    void watchMiddleClicks();

    std::filesystem::path iconsFolder_;
    ActionHandler onAction_;
    std::function<void()> onMiddleClick_;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
    GtkWidget* showWindowItem_ = nullptr;
    std::vector<TrayEntry> entries_;
    std::string iconName_;
    std::string status_;
    std::unique_ptr<StatusTooltip> tooltip_;
    // A SecondaryActivate call arrived (set on the bus's thread).
    std::atomic<bool> middleClicked_ = false;
    guint middleClickFilter_ = 0;
    GDBusConnection* bus_ = nullptr;
};

}  // namespace lumox
