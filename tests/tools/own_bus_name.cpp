// lumox-test-own-bus-name NAME: takes NAME on the session bus, as some other
// program might, prints "owned" once it holds it, and keeps it until its
// standard input ends (or it is killed). Exits 1 when the name is taken.
#include <gio/gio.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumox-test-own-bus-name NAME\n");
        return 2;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    // org.freedesktop.DBus.RequestName with DBUS_NAME_FLAG_DO_NOT_QUEUE (4);
    // the answer 1 is DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", argv[1], 4u), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
        std::fprintf(stderr, "RequestName failed: %s\n", error->message);
        return 1;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    if (answer != 1) {
        std::fprintf(stderr, "the name is taken (answer %u)\n", answer);
        return 1;
    }
    std::printf("owned\n");
    std::fflush(stdout);
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    g_object_unref(bus);
    return 0;
}
