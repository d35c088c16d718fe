#pragma once

#include <gio/gio.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace lumox {

// The StatusNotifierItem ToolTip property, which the indicator library does
// not export though the hosts show it on hover (KDE Plasma, GNOME's
// AppIndicator extension): a Get of it is answered here, a GetAll of the
// item's properties gains it, and NewToolTip is signalled when it changes.
// It works on the item's D-Bus messages through a connection filter, since
// the library owns the item's object.
class StatusTooltip {
public:
    // `itemPath`: the item's object path on the session bus.
    StatusTooltip(GDBusConnection* bus, std::string itemPath);
    ~StatusTooltip();
    StatusTooltip(const StatusTooltip&) = delete;
    StatusTooltip& operator=(const StatusTooltip&) = delete;

    // Main thread.
    void set(const std::string& title, const std::string& text);

private:
    static GDBusMessage* filter(GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer self);
    GDBusMessage* incomingCall(GDBusConnection* bus, GDBusMessage* message);
    GDBusMessage* outgoingReply(GDBusMessage* message);
    GVariant* tooltipValue();

    GDBusConnection* bus_;
    std::string itemPath_;
    guint filterId_ = 0;
    std::mutex mutex_;  // the filter runs on the bus's own thread
    std::string title_;
    std::string text_;
    // The GetAll calls to the item awaiting their replies: (sender, serial).
    std::set<std::pair<std::string, guint32>> pendingGetAll_;
};

}  // namespace lumox
