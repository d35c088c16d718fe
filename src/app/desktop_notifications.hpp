#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <string>

namespace lumox {

// Desktop notifications through GNotification: the desktop's portal, GNOME
// Shell's own service, or org.freedesktop.Notifications, whichever GLib
// finds. A notification replaces the earlier one of the same id.
class DesktopNotifications {
public:
    DesktopNotifications(GApplication* application, std::filesystem::path icon)
        : application_(application), icon_(std::move(icon)) {}

    void send(const char* id, const std::string& title, const std::string& body);

private:
    GApplication* application_;
    std::filesystem::path icon_;
};

}  // namespace lumox
