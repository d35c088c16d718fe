#pragma once

#include "app/desktop_notifications.hpp"
#include "app/tray_menu.hpp"
#include "app_core/plan_reminder.hpp"
#include "app_core/tray_menu_model.hpp"
#include "bridge/native_bridge.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace lumox {

// The tray and the desktop notifications over the bridge: the menu follows
// what the bridge reports (whoever changed it), its entries act through the
// bridge's shell actions, and the connection's and the plan's news become
// notifications, all in the page's language.
class TrayController {
public:
    struct WindowActions {
        std::function<void()> show;
        std::function<void()> toggle;
        std::function<void()> quit;
    };

    TrayController(GApplication* application, NativeBridge& bridge, const std::filesystem::path& iconsFolder,
                   WindowActions window);
    ~TrayController();
    TrayController(const TrayController&) = delete;
    TrayController& operator=(const TrayController&) = delete;

private:
    void bridgeChanged(ShellEvent event);
    void refresh();
    void readNodes();
    void act(TrayAction action, const std::string& value);
    void checkPlan();
    void notify(const char* id, const char* logName, std::string_view title, const std::string& body);
    ShellLanguage language() const;

    NativeBridge& bridge_;
    WindowActions window_;
    DesktopNotifications notifications_;
    TrayMenu menu_;
    TrayState state_;
    std::optional<MainGroup> group_;
    bool readingNodes_ = false;
    bool readNodesAgain_ = false;
    PlanReminder planReminder_;
    guint planTimer_ = 0;
    // Callbacks that arrive after the controller is gone find this expired.
    std::shared_ptr<TrayController*> self_ = std::make_shared<TrayController*>(this);
};

}  // namespace lumox
