// The tray item (StatusNotifierItem through the ayatana indicator).
#include "app/app_delegate.hpp"

namespace lumox {

void AppDelegate::setupStatusItem() {
    const std::filesystem::path icons = inputs_.platform.resources / "icons";
    statusItem_ = app_indicator_new_with_path("lumox", "lumox", APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                              icons.c_str());
    app_indicator_set_title(statusItem_, "LUMOX");
    app_indicator_set_label(statusItem_, "LUMOX", "LUMOX");

    statusMenu_ = gtk_menu_new();
    GtkWidget* show = gtk_menu_item_new_with_label("显示窗口");
    GtkWidget* quitItem = gtk_menu_item_new_with_label("退出");
    gtk_menu_shell_append(GTK_MENU_SHELL(statusMenu_), show);
    gtk_menu_shell_append(GTK_MENU_SHELL(statusMenu_), gtk_separator_menu_item_new());
    gtk_menu_shell_append(GTK_MENU_SHELL(statusMenu_), quitItem);
    g_signal_connect_swapped(show, "activate",
                             G_CALLBACK(+[](gpointer self) { static_cast<AppDelegate*>(self)->showWindow(); }), this);
    g_signal_connect_swapped(quitItem, "activate",
                             G_CALLBACK(+[](gpointer self) { static_cast<AppDelegate*>(self)->quit(); }), this);
    gtk_widget_show_all(statusMenu_);
    app_indicator_set_menu(statusItem_, GTK_MENU(statusMenu_));
    // A middle click on the item activates this entry.
    app_indicator_set_secondary_activate_target(statusItem_, show);
    app_indicator_set_status(statusItem_, APP_INDICATOR_STATUS_ACTIVE);
}

}  // namespace lumox
