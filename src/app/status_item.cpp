// The tray item (StatusNotifierItem through the ayatana indicator).
#include "app/app_delegate.hpp"

namespace lumox {

void AppDelegate::setupStatusItem() {
    // The icon by its file: the indicator's own icon-theme-path form reads
    // past the theme's search path list when it falls back to a GtkStatusIcon
    // (no watcher running), which AddressSanitizer caught.
    const std::filesystem::path icon = inputs_.platform.resources / "icons" / "lumox.svg";
    statusItem_ = app_indicator_new("lumox", icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(statusItem_, "LUMOX");
    app_indicator_set_label(statusItem_, "LUMOX", "LUMOX");

    statusMenu_ = gtk_menu_new();
    GtkWidget* show = gtk_menu_item_new_with_label("显示窗口");
    GtkWidget* quitItem = gtk_menu_item_new_with_label("退出");
    gtk_menu_shell_append(GTK_MENU_SHELL(statusMenu_), show);
    gtk_menu_shell_append(GTK_MENU_SHELL(statusMenu_), gtk_separator_menu_item_new());
    gtk_menu_shell_append(GTK_MENU_SHELL(statusMenu_), quitItem);
    g_signal_connect_swapped(show, "activate", G_CALLBACK(+[](gpointer self) {
                                 auto* app = static_cast<AppDelegate*>(self);
                                 if (app->secondaryActivation_.exchange(false)) app->toggleWindow();
                                 else app->showWindow();
                             }),
                             this);
    g_signal_connect_swapped(quitItem, "activate",
                             G_CALLBACK(+[](gpointer self) { static_cast<AppDelegate*>(self)->quit(); }), this);
    gtk_widget_show_all(statusMenu_);
    app_indicator_set_menu(statusItem_, GTK_MENU(statusMenu_));
    // A middle click on the item (the SecondaryActivate call) activates this
    // entry too; the indicator gives no other hook. The call is noted as it
    // arrives on the bus, so that this activation toggles the window.
    app_indicator_set_secondary_activate_target(statusItem_, show);
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_add_filter(
            bus,
            [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self) -> GDBusMessage* {
                const char* member = g_dbus_message_get_member(message);
                if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
                    member != nullptr &&
                    (g_str_equal(member, "SecondaryActivate") || g_str_equal(member, "XAyatanaSecondaryActivate")))
                    static_cast<AppDelegate*>(self)->secondaryActivation_ = true;
                return message;
            },
            this, nullptr);
        g_object_unref(bus);  // the process-wide connection stays open
    }
    app_indicator_set_status(statusItem_, APP_INDICATOR_STATUS_ACTIVE);
}

}  // namespace lumox
