// lumox-test-dbusmenu: reads and clicks a com.canonical.dbusmenu menu for the
// desktop tests, as a tray host does.
//   lumox-test-dbusmenu layout BUS-NAME PATH     the menu as JSON:
//       [{"id":N,"label":…,"type":…,"enabled":…,"toggleType":…,"toggleState":N,"children":[…]},…]
//   lumox-test-dbusmenu click BUS-NAME PATH ID   a "clicked" event on entry ID
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void appendJsonString(std::string& out, const char* text) {
    out += '"';
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += *c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += *c;
        }
    }
    out += '"';
}

std::string textProperty(GVariant* properties, const char* name, const char* otherwise) {
    const char* value = nullptr;
    if (g_variant_lookup(properties, name, "&s", &value)) return value;
    return otherwise;
}

// One (ia{sv}av) layout node and its children.
void appendNode(std::string& out, GVariant* node) {
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(node, "(i@a{sv}@av)", &id, &properties, &children);
    gboolean enabled = TRUE;
    g_variant_lookup(properties, "enabled", "b", &enabled);
    gboolean visible = TRUE;
    g_variant_lookup(properties, "visible", "b", &visible);
    gint32 toggleState = -1;
    g_variant_lookup(properties, "toggle-state", "i", &toggleState);
    out += "{\"id\":" + std::to_string(id) + ",\"label\":";
    appendJsonString(out, textProperty(properties, "label", "").c_str());
    out += ",\"type\":";
    appendJsonString(out, textProperty(properties, "type", "standard").c_str());
    out += ",\"childrenDisplay\":";
    appendJsonString(out, textProperty(properties, "children-display", "").c_str());
    out += ",\"toggleType\":";
    appendJsonString(out, textProperty(properties, "toggle-type", "").c_str());
    out += ",\"toggleState\":" + std::to_string(toggleState);
    out += std::string(",\"enabled\":") + (enabled ? "true" : "false");
    out += std::string(",\"visible\":") + (visible ? "true" : "false");
    out += ",\"children\":[";
    GVariantIter iter;
    g_variant_iter_init(&iter, children);
    bool first = true;
    while (GVariant* boxed = g_variant_iter_next_value(&iter)) {
        GVariant* child = g_variant_get_variant(boxed);
        if (!first) out += ',';
        first = false;
        appendNode(out, child);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    out += "]}";
    g_variant_unref(properties);
    g_variant_unref(children);
}

GVariant* call(GDBusConnection* bus, const char* name, const char* path, const char* method, GVariant* args,
               const char* replyType) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, name, path, "com.canonical.dbusmenu", method, args,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply == nullptr) {
        std::fprintf(stderr, "dbusmenu %s: %s\n", method, error->message);
        g_error_free(error);
    }
    return reply;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "layout") != 0 && std::strcmp(argv[1], "click") != 0) ||
        (std::strcmp(argv[1], "click") == 0 && argc < 5)) {
        std::fprintf(stderr, "usage: lumox-test-dbusmenu layout|click BUS-NAME PATH [ID]\n");
        return 2;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "dbusmenu: %s\n", error->message);
        return 1;
    }
    if (std::strcmp(argv[1], "click") == 0) {
        const auto id = static_cast<gint32>(std::strtol(argv[4], nullptr, 10));
        GVariant* reply = call(bus, argv[2], argv[3], "Event",
                               g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), "()");
        if (reply == nullptr) return 1;
        g_variant_unref(reply);
        return 0;
    }
    const char* const noProperties[] = {nullptr};
    GVariant* reply = call(bus, argv[2], argv[3], "GetLayout", g_variant_new("(ii^as)", 0, -1, noProperties), "(u(ia{sv}av))");
    if (reply == nullptr) return 1;
    GVariant* root = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    std::string out = "[";
    GVariantIter iter;
    g_variant_iter_init(&iter, children);
    bool first = true;
    while (GVariant* boxed = g_variant_iter_next_value(&iter)) {
        GVariant* child = g_variant_get_variant(boxed);
        if (!first) out += ',';
        first = false;
        appendNode(out, child);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    out += "]\n";
    std::fputs(out.c_str(), stdout);
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(reply);
    return 0;
}
