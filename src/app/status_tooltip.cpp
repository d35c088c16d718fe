/*
 * Adds a tooltip to a D-Bus object exported by other code, by watching the messages on its
 * connection. set() stores the texts and signals the change; a host then reads them with Get,
 * which incomingCall() answers itself, or with GetAll, whose reply outgoingReply() extends on its
 * way out. The two halves of a GetAll meet in pendingGetAll_. The filter and set() run on
 * different threads, so the texts and that set are used under mutex_.
 */
#include "app/status_tooltip.hpp"

namespace lumox {
namespace {

constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

// The header fields are checked for null because D-Bus lets a method call leave out its interface;
// such a call does not match here.
bool isPropertiesCall(GDBusMessage* message, const std::string& path, const char* member) {
    const char* messagePath = g_dbus_message_get_path(message);
    const char* interface = g_dbus_message_get_interface(message);
    const char* messageMember = g_dbus_message_get_member(message);
    return g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL && messagePath != nullptr &&
           path == messagePath && interface != nullptr && g_str_equal(interface, propertiesInterface) &&
           messageMember != nullptr && g_str_equal(messageMember, member);
}

}  // namespace

StatusTooltip::StatusTooltip(GDBusConnection* bus, std::string itemPath)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), itemPath_(std::move(itemPath)) {
    // Added last, since messages may reach the filter from this moment on, when the path, texts
    // and mutex must already exist.
    filterId_ = g_dbus_connection_add_filter(bus_, &StatusTooltip::filter, this, nullptr);
}

StatusTooltip::~StatusTooltip() {
    g_dbus_connection_remove_filter(bus_, filterId_);
    g_object_unref(bus_);
}

void StatusTooltip::set(const std::string& title, const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        // Callers may repeat the same texts freely: unchanged ones send nothing on the bus.
        if (title == title_ && text == text_) return;
        title_ = title;
        text_ = text;
    }
    // Sent after the new texts are stored, so a host that reads the property in response gets them
    // and not the old ones.
    g_dbus_connection_emit_signal(bus_, nullptr, itemPath_.c_str(), itemInterface, "NewToolTip", nullptr, nullptr);
}

// (icon name, icon pixmaps, title, text), as the item protocol has it.
GVariant* StatusTooltip::tooltipValue() {
    std::lock_guard lock(mutex_);
    // The result is a floating reference, taken over by the container it is put into. The strings
    // are copied while the lock is held. An empty array needs its element type spelled out, as
    // there is no element to infer it from.
    return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0), title_.c_str(),
                         text_.c_str());
}

// A filter owns the message it is given: returning it passes it on, returning null drops it, and
// returning another replaces it. Paths that do not return the original must therefore unref it.
GDBusMessage* StatusTooltip::filter(GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer self) {
    auto* tooltip = static_cast<StatusTooltip*>(self);
    return incoming ? tooltip->incomingCall(bus, message) : tooltip->outgoingReply(message);
}

GDBusMessage* StatusTooltip::incomingCall(GDBusConnection* bus, GDBusMessage* message) {
    GVariant* body = g_dbus_message_get_body(message);
    if (isPropertiesCall(message, itemPath_, "GetAll") && body != nullptr &&
        g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
        const char* interface = nullptr;
        g_variant_get(body, "(&s)", &interface);
        if (g_str_equal(interface, itemInterface)) {
            std::lock_guard lock(mutex_);
            // Serials are unique per sender only, so both form the key: serial 7 from ":1.5" and
            // serial 7 from ":1.9" are two calls.
            pendingGetAll_.emplace(g_dbus_message_get_sender(message) ? g_dbus_message_get_sender(message) : "",
                                   g_dbus_message_get_serial(message));
        }
        return message;
    }
    if (!isPropertiesCall(message, itemPath_, "Get") || body == nullptr ||
        !g_variant_is_of_type(body, G_VARIANT_TYPE("(ss)")))
        return message;
    const char* interface = nullptr;
    const char* property = nullptr;
    g_variant_get(body, "(&s&s)", &interface, &property);
    if (!g_str_equal(interface, itemInterface) || !g_str_equal(property, "ToolTip")) return message;
    // Answered here; the library would refuse the property it does not know.
    GDBusMessage* reply = g_dbus_message_new_method_reply(message);
    g_dbus_message_set_body(reply, g_variant_new("(v)", tooltipValue()));
    // This reply passes the filter too; outgoingReply() leaves it alone, as its call was not noted
    // as a GetAll.
    g_dbus_connection_send_message(bus, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(reply);
    g_object_unref(message);
    return nullptr;
}

GDBusMessage* StatusTooltip::outgoingReply(GDBusMessage* message) {
    if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_RETURN) return message;
    const char* destination = g_dbus_message_get_destination(message);
    {
        // The lock must end with this block, because tooltipValue() below takes the same
        // non-recursive mutex.
        std::lock_guard lock(mutex_);
        // A reply carries its caller as destination and the call's serial as reply serial: a call
        // noted as (":1.5", 7) is matched by the reply to ":1.5" with reply serial 7. Erasing both
        // tests for the entry and uses it up.
        if (pendingGetAll_.erase({destination ? destination : "", g_dbus_message_get_reply_serial(message)}) == 0)
            return message;
    }
    GVariant* body = g_dbus_message_get_body(message);
    if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(a{sv})"))) return message;
    // A GVariant cannot be changed once built, so the entries are carried over into a new
    // dictionary.
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    GVariant* entries = g_variant_get_child_value(body, 0);
    GVariantIter iter;
    g_variant_iter_init(&iter, entries);
    while (GVariant* entry = g_variant_iter_next_value(&iter)) {
        g_variant_builder_add_value(&properties, entry);
        g_variant_unref(entry);
    }
    g_variant_unref(entries);
    g_variant_builder_add(&properties, "{sv}", "ToolTip", tooltipValue());
    GError* error = nullptr;
    // An outgoing message is already locked against changes when filters see it. The copy keeps
    // the serials and destination, by which the caller recognises its reply.
    GDBusMessage* extended = g_dbus_message_copy(message, &error);
    if (extended == nullptr) {
        g_error_free(error);
        return message;
    }
    g_dbus_message_set_body(extended, g_variant_new("(a{sv})", &properties));
    g_object_unref(message);
    return extended;
}

}  // namespace lumox
