// lumox-test-appearance-portal: the XDG desktop portal's Settings interface
// for the desktop tests, holding org.freedesktop.appearance color-scheme only.
//   lumox-test-appearance-portal VALUE [--version 1]
// serves VALUE (0 no preference, 1 dark, 2 light) through ReadOne and Read
// (version 1, as older portals: Read alone, its value wrapped in one more
// variant), prints {"ready":true} once it owns org.freedesktop.portal.Desktop
// and {"read":METHOD} for each read; each number on standard input becomes
// the value and is announced with SettingChanged. SIGTERM ends it.
#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";

constexpr const char* introspectionVersion2 = R"xml(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

constexpr const char* introspectionVersion1 = R"xml(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

struct Portal {
    guint32 colorScheme = 0;
    guint32 version = 2;
    GDBusConnection* bus = nullptr;
};

void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer data) {
    auto* portal = static_cast<Portal*>(data);
    std::printf("{\"read\":\"%s\"}\n", method);
    std::fflush(stdout);
    if (std::strcmp(method, "ReadAll") == 0) {
        GVariantBuilder keys;
        g_variant_builder_init(&keys, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&keys, "{sv}", "color-scheme", g_variant_new_uint32(portal->colorScheme));
        GVariantBuilder namespaces;
        g_variant_builder_init(&namespaces, G_VARIANT_TYPE("a{sa{sv}}"));
        g_variant_builder_add(&namespaces, "{sa{sv}}", appearance, &keys);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &namespaces));
        return;
    }
    const char* space = nullptr;
    const char* key = nullptr;
    g_variant_get(parameters, "(&s&s)", &space, &key);
    if (std::strcmp(space, appearance) != 0 || std::strcmp(key, "color-scheme") != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                   "Requested setting not found");
        return;
    }
    GVariant* value = g_variant_new_uint32(portal->colorScheme);
    // Read wraps its value in one more variant; ReadOne does not.
    if (std::strcmp(method, "Read") == 0) value = g_variant_new_variant(value);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

GVariant* onGetProperty(GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
                        gpointer data) {
    return g_variant_new_uint32(static_cast<Portal*>(data)->version);
}

gboolean onInput(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* portal = static_cast<Portal*>(data);
    gchar* line = nullptr;
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) return G_SOURCE_REMOVE;
    portal->colorScheme = static_cast<guint32>(std::strtoul(line, nullptr, 10));
    g_free(line);
    g_dbus_connection_emit_signal(portal->bus, nullptr, objectPath, settingsInterface, "SettingChanged",
                                  g_variant_new("(ssv)", appearance, "color-scheme",
                                                g_variant_new_uint32(portal->colorScheme)),
                                  nullptr);
    g_dbus_connection_flush_sync(portal->bus, nullptr, nullptr);
    std::printf("{\"changed\":%u}\n", portal->colorScheme);
    std::fflush(stdout);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    Portal portal;
    if (argc > 1) portal.colorScheme = static_cast<guint32>(std::strtoul(argv[1], nullptr, 10));
    if (argc > 3 && std::strcmp(argv[2], "--version") == 0) portal.version = static_cast<guint32>(std::strtoul(argv[3], nullptr, 10));
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GDBusNodeInfo* node =
        g_dbus_node_info_new_for_xml(portal.version >= 2 ? introspectionVersion2 : introspectionVersion1, nullptr);
    static const GDBusInterfaceVTable vtable = {onCall, onGetProperty, nullptr, {}};
    GError* error = nullptr;
    portal.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (portal.bus == nullptr) {
        std::fprintf(stderr, "appearance-portal: %s\n", error->message);
        return 1;
    }
    g_dbus_connection_register_object(portal.bus, objectPath, node->interfaces[0], &vtable, &portal, nullptr, nullptr);
    g_bus_own_name_on_connection(
        portal.bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer) {
            std::printf("{\"ready\":true}\n");
            std::fflush(stdout);
        },
        [](GDBusConnection*, const char*, gpointer data) { g_main_loop_quit(static_cast<GMainLoop*>(data)); }, loop,
        nullptr);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), onInput, &portal);
    g_unix_signal_add(SIGTERM, [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
    }, loop);
    g_main_loop_run(loop);
    return 0;
}
