/*
 * Keeps two inputs, the portal's last colour scheme and GTK's own hints, and lets apply() turn
 * them into one dark or light answer. start() fills the hints, applies them and then asks for the
 * session bus; onBus() subscribes to changes and begins the read, which falls back from ReadOne to
 * Read. Answers, change signals and theme changes update their input and call apply() again.
 * Callbacks hold a bare pointer to the object, so the destructor has to cancel the calls and
 * disconnect the handlers.
 */
#include "app/desktop_appearance.hpp"

#include <utility>

namespace lumox {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
constexpr const char* colorSchemeKey = "color-scheme";

// The number inside a portal value: ReadOne answers (v), the older Read a v
// holding one more v.
std::optional<std::uint32_t> colorSchemeOf(GVariant* value) {
    // The extra reference lets the loop release each layer alike while the caller keeps its own. A
    // ReadOne value takes one pass and a Read value two; a value from the change signal is already
    // unwrapped and takes none. Anything but a uint32 at the core gives an empty result.
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    std::optional<std::uint32_t> scheme;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(inner);
    g_variant_unref(inner);
    return scheme;
}

}  // namespace

DesktopAppearance::DesktopAppearance(std::function<void(const std::string&)> report) : report_(std::move(report)) {}

DesktopAppearance::~DesktopAppearance() {
    if (cancellable_ != nullptr) {
        // Pending calls then end with a cancelled error, which makes their callbacks return
        // without using the object.
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    if (bus_ != nullptr) {
        if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        g_object_unref(bus_);
    }
    // The settings object is borrowed from GTK, so only the handler is removed and no reference is
    // dropped.
    if (settings_ != nullptr && themeHandler_ != 0) g_signal_handler_disconnect(settings_, themeHandler_);
}

void DesktopAppearance::start() {
    settings_ = gtk_settings_get_default();
    // Without settings nothing else starts, and the destructor finds the other members still null
    // or zero.
    if (settings_ == nullptr) return;
    // GTK's own preference is read before this class takes the setting over.
    gboolean preferDark = FALSE;
    gchar* themeName = nullptr;
    g_object_get(settings_, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &themeName, nullptr);
    gtkHints_.preferDarkTheme = preferDark != FALSE;
    gtkHints_.themeName = themeName != nullptr ? themeName : "";
    g_free(themeName);
    const char* variable = g_getenv("GTK_THEME");
    gtkHints_.themeVariable = variable != nullptr ? variable : "";
    themeHandler_ = g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(onThemeName), this);
    // Gives a look at once from the hints, since the portal's answer arrives later through the
    // main loop, if at all.
    apply();

    cancellable_ = g_cancellable_new();
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, onBus, this);
}

void DesktopAppearance::onBus(GObject*, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (bus == nullptr) {
        // No session bus (GTK's hints stay), or cancelled with the object gone.
        g_error_free(error);
        return;
    }
    auto* appearance = static_cast<DesktopAppearance*>(self);
    appearance->bus_ = bus;
    // Subscribed before the first read, so that no change falls between them.
    appearance->subscription_ = g_dbus_connection_signal_subscribe(
        bus, portalName, settingsInterface, "SettingChanged", portalPath, appearanceNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, onSettingChanged, appearance, nullptr);
    appearance->read("ReadOne", onReadOne);
}

void DesktopAppearance::read(const char* method, GAsyncReadyCallback done) {
    // The expected reply type "(v)" turns a reply of another shape into an error, so takeAnswer()
    // can take child 0 unchecked.
    g_dbus_connection_call(bus_, portalName, portalPath, settingsInterface, method,
                           g_variant_new("(ss)", appearanceNamespace, colorSchemeKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, done, this);
}

void DesktopAppearance::takeAnswer(GVariant* answer) {
    GVariant* value = g_variant_get_child_value(answer, 0);
    // A value that is not a uint32 clears the earlier scheme rather than keeping it.
    portalColorScheme_ = colorSchemeOf(value);
    g_variant_unref(value);
    g_variant_unref(answer);
    apply();
}

// Each answer is finished before `self` is used: a call cancelled by the
// destructor outlives the object.
void DesktopAppearance::onReadOne(GObject* source, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (answer != nullptr) return static_cast<DesktopAppearance*>(self)->takeAnswer(answer);
    // Portals of version 1 have only Read.
    const bool noReadOne = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (noReadOne) static_cast<DesktopAppearance*>(self)->read("Read", onReadLegacy);
}

void DesktopAppearance::onReadLegacy(GObject* source, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (answer != nullptr) return static_cast<DesktopAppearance*>(self)->takeAnswer(answer);
    // Without a portal, or one without the setting, GTK's hints stay.
    g_error_free(error);
}

void DesktopAppearance::onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                         GVariant* parameters, gpointer self) {
    const char* key = nullptr;
    GVariant* value = nullptr;
    // The namespace is skipped because the subscription already filters on it. The key points into
    // the parameters, while the value is a reference of its own, released at the end whichever key
    // came.
    g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
    auto* appearance = static_cast<DesktopAppearance*>(self);
    if (g_strcmp0(key, colorSchemeKey) == 0) {
        appearance->portalColorScheme_ = colorSchemeOf(value);
        appearance->apply();
    }
    g_variant_unref(value);
}

void DesktopAppearance::onThemeName(GObject*, GParamSpec*, gpointer self) {
    auto* appearance = static_cast<DesktopAppearance*>(self);
    gchar* themeName = nullptr;
    // Only the theme name is read again: the dark preference now holds what apply() wrote, and
    // reading it back would feed the class its own answer.
    g_object_get(appearance->settings_, "gtk-theme-name", &themeName, nullptr);
    appearance->gtkHints_.themeName = themeName != nullptr ? themeName : "";
    g_free(themeName);
    appearance->apply();
}

void DesktopAppearance::apply() {
    const bool dark = desktopPrefersDark(portalColorScheme_, gtkHints_);
    // The optional starts empty, which equals neither true nor false, so the first call goes
    // through. Later calls stop here when the look is the same: if the hints gave dark and the
    // portal then says dark, nothing is set or reported, and the last line still names gtk.
    if (shownDark_ == dark) return;
    shownDark_ = dark;
    g_object_set(settings_, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    // An empty scheme, or one stating no preference, matches neither value and is reported as
    // coming from GTK.
    const bool fromPortal = portalColorScheme_ == static_cast<std::uint32_t>(PortalColorScheme::preferDark) ||
                            portalColorScheme_ == static_cast<std::uint32_t>(PortalColorScheme::preferLight);
    report_(std::string("native.appearance: ") + (dark ? "dark" : "light") + (fromPortal ? " (portal)" : " (gtk)"));
}

}  // namespace lumox
