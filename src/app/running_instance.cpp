/*
 * Helps a launch that cannot become the main instance. presentRunningInstance() calls Activate on
 * the bus name equal to the application id and waits for the reply, passing on the launcher's
 * focus tokens. If that fails, busNameHasOwner() tells whether some program holds the name, and
 * reportStartFailure() shows the resulting message on the terminal and, where possible, in a
 * dialog.
 */
#include "app/running_instance.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <iostream>

namespace lumox {
namespace {

// GApplication's object path for an id: "/" + the id with "." as "/" and
// "-" as "_" (glib gio/gapplication.c, application_path_from_appid).
std::string objectPathOf(const std::string& id) {
    // For example, "org.example.my-app" becomes "/org/example/my_app".
    std::string path = "/" + id;
    for (char& c : path) {
        if (c == '.') c = '/';
        else if (c == '-') c = '_';
    }
    return path;
}

// The platform data a launch hands the running instance, so its window may
// take the focus the launcher granted.
GVariant* platformData() {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    for (const auto& [variable, key] : {std::pair{"DESKTOP_STARTUP_ID", "desktop-startup-id"},
                                        std::pair{"XDG_ACTIVATION_TOKEN", "activation-token"}}) {
        // Unset and empty variables are left out, so the dictionary may be empty, which is still a
        // valid argument.
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            g_variant_builder_add(&builder, "{sv}", key, g_variant_new_string(value));
    }
    return g_variant_builder_end(&builder);
}

}  // namespace

bool presentRunningInstance(GApplication* application, std::string& problem) {
    const std::string id = g_application_get_application_id(application);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        problem = error->message;
        g_error_free(error);
        return false;
    }
    // A method error, a name without an owner and a timeout all leave the reply null. Any reply
    // counts as success, as no reply type is demanded. The "@" in the format takes the dictionary
    // already built, along with its floating reference.
    GVariant* reply = g_dbus_connection_call_sync(bus, id.c_str(), objectPathOf(id).c_str(),
                                                  "org.freedesktop.Application", "Activate",
                                                  g_variant_new("(@a{sv})", platformData()), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    g_object_unref(bus);
    if (reply == nullptr) {
        problem = error->message;
        g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

bool busNameHasOwner(const std::string& name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // False also covers a missing bus or a failed query, so it doesn't prove that the name is
    // free.
    if (bus == nullptr) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_object_unref(bus);
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

void reportStartFailure(const std::string& text) {
    std::cerr << "lumox: " << text << std::endl;
    // The text is already on standard error, so without a display the function can stop here.
    if (!gtk_init_check(nullptr, nullptr)) return;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                               "Lumox cannot start");
    // The text goes in as an argument, not as the format, so a percent sign in a folder name is
    // shown as it is.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Lumox");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace lumox
