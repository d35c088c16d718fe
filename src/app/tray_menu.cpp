#include "app/tray_menu.hpp"

namespace lumox {
namespace {

constexpr const char* indicatorId = "lumox";
constexpr const char* entryKey = "lumox-tray-entry";

}  // namespace

TrayMenu::TrayMenu(std::filesystem::path iconsFolder, ActionHandler onAction, std::function<void()> onMiddleClick)
    : iconsFolder_(std::move(iconsFolder)), onAction_(std::move(onAction)), onMiddleClick_(std::move(onMiddleClick)) {
    // The icon by its file: the indicator's own icon-theme-path form reads
    // past the theme's search path list when it falls back to a GtkStatusIcon
    // (no watcher running), which AddressSanitizer caught.
    iconName_ = "lumox-off";
    const std::filesystem::path icon = iconsFolder_ / (iconName_ + ".svg");
    indicator_ = app_indicator_new(indicatorId, icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(indicator_, "LUMOX");
    app_indicator_set_label(indicator_, "LUMOX", "LUMOX");
    menu_ = gtk_menu_new();
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus_ != nullptr) {
        // The library's object path for the item.
        tooltip_ = std::make_unique<StatusTooltip>(bus_, std::string("/org/ayatana/NotificationItem/") + indicatorId);
        watchMiddleClicks();
    }
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

TrayMenu::~TrayMenu() {
    if (bus_ != nullptr) {
        g_dbus_connection_remove_filter(bus_, middleClickFilter_);
        tooltip_.reset();
        g_object_unref(bus_);
    }
    g_object_unref(indicator_);
}

// A middle click on the item (the SecondaryActivate call) activates the
// show-window entry; the indicator gives no other hook. The call is noted as
// it arrives on the bus, so that this activation is told apart.
void TrayMenu::watchMiddleClicks() {
    middleClickFilter_ = g_dbus_connection_add_filter(
        bus_,
        [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self) -> GDBusMessage* {
            const char* member = g_dbus_message_get_member(message);
            if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
                member != nullptr &&
                (g_str_equal(member, "SecondaryActivate") || g_str_equal(member, "XAyatanaSecondaryActivate")))
                static_cast<TrayMenu*>(self)->middleClicked_ = true;
            return message;
        },
        this, nullptr);
}

void TrayMenu::show(const std::vector<TrayEntry>& entries, const TrayLook& look) {
    if (entries != entries_) {
        entries_ = entries;
        showWindowItem_ = nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu_));
        for (GList* child = children; child != nullptr; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
        g_list_free(children);
        fill(menu_, entries_);
        gtk_widget_show_all(menu_);
        if (showWindowItem_ != nullptr) app_indicator_set_secondary_activate_target(indicator_, showWindowItem_);
    }
    if (look.iconName != iconName_ || look.status != status_) {
        iconName_ = look.iconName;
        status_ = look.status;
        const std::filesystem::path icon = iconsFolder_ / (iconName_ + ".svg");
        app_indicator_set_icon_full(indicator_, icon.c_str(), look.status.c_str());
    }
    if (tooltip_) tooltip_->set(look.title, look.status);
}

void TrayMenu::fill(GtkWidget* menu, const std::vector<TrayEntry>& entries) {
    for (const TrayEntry& entry : entries) {
        GtkWidget* widget = nullptr;
        switch (entry.kind) {
        case TrayEntry::Kind::separator: widget = gtk_separator_menu_item_new(); break;
        case TrayEntry::Kind::radio:
            // A check entry drawn as a radio: unlike a radio group it may
            // show none checked, and shows exactly what the model says.
            widget = gtk_check_menu_item_new_with_label(entry.label.c_str());
            gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(widget), TRUE);
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), entry.checked);
            break;
        case TrayEntry::Kind::item:
        case TrayEntry::Kind::submenu: widget = gtk_menu_item_new_with_label(entry.label.c_str()); break;
        }
        gtk_widget_set_sensitive(widget, entry.enabled);
        if (entry.kind == TrayEntry::Kind::submenu) {
            GtkWidget* submenu = gtk_menu_new();
            fill(submenu, entry.children);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        }
        if (entry.action != TrayAction::none) {
            // The entry's own copy, for the click.
            auto* clicked = new TrayEntry;
            clicked->kind = entry.kind;
            clicked->action = entry.action;
            clicked->value = entry.value;
            g_object_set_data_full(G_OBJECT(widget), entryKey, clicked,
                                   [](gpointer data) { delete static_cast<TrayEntry*>(data); });
            g_signal_connect(widget, "activate", G_CALLBACK(&TrayMenu::activated), this);
        }
        if (entry.action == TrayAction::showWindow && menu == menu_) showWindowItem_ = widget;
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
}

void TrayMenu::activated(GtkMenuItem* item, gpointer self) {
    auto* tray = static_cast<TrayMenu*>(self);
    const auto* entry = static_cast<const TrayEntry*>(g_object_get_data(G_OBJECT(item), entryKey));
    if (entry == nullptr) return;
    const TrayEntry clicked = *entry;
    if (clicked.kind == TrayEntry::Kind::radio) {
        // A click toggles the check; the entry shows the model's state until
        // the change it asks for has been made.
        g_signal_handlers_block_by_func(item, reinterpret_cast<gpointer>(&TrayMenu::activated), self);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
        g_signal_handlers_unblock_by_func(item, reinterpret_cast<gpointer>(&TrayMenu::activated), self);
    }
    if (clicked.action == TrayAction::showWindow && tray->middleClicked_.exchange(false)) {
        tray->onMiddleClick_();
        return;
    }
    tray->onAction_(clicked.action, clicked.value);
}

}  // namespace lumox
