// The tray item and the desktop notifications.
#include "app/app_delegate.hpp"

namespace lumox {

void AppDelegate::setupStatusItem() {
    tray_ = std::make_unique<TrayController>(
        G_APPLICATION(application_), *bridge_, inputs_.platform.resources / "icons",
        TrayController::WindowActions{[this] { showWindow(); }, [this] { toggleWindow(); }, [this] { quit(); }});
}

}  // namespace lumox
