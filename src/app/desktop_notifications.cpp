/*
 * Builds a notification from the title, body and icon file and hands it to the application under
 * the given id, then drops the references created here.
 */
#include "app/desktop_notifications.hpp"

namespace lumox {

void DesktopNotifications::send(const char* id, const std::string& title, const std::string& body) {
    GNotification* notification = g_notification_new(title.c_str());
    g_notification_set_body(notification, body.c_str());
    GFile* file = g_file_new_for_path(icon_.c_str());
    GIcon* icon = g_file_icon_new(file);
    g_notification_set_icon(notification, icon);
    g_application_send_notification(application_, id, notification);
    g_object_unref(icon);
    g_object_unref(file);
    g_object_unref(notification);
}

}  // namespace lumox
