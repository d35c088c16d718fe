#pragma once

#include "app/desktop_appearance.hpp"
#include "app/glib_main_queue.hpp"
#include "app/static_asset_scheme_handler.hpp"
#include "app/tray_controller.hpp"
#include "bridge/native_bridge.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace lumox {

// What the entry hands to the delegate.
struct AppInputs {
    Platform platform;
    BridgeOptions bridgeOptions;
    std::filesystem::path webDataFolder;   // the web view's website data
    std::filesystem::path webCacheFolder;  // the web view's cache
};

// The desktop shell: builds the bridge, the web view, the window and the
// tray on start-up, routes navigations and dialogs, and ends the process
// through the bridge's shutdown, whatever asks it to end.
class AppDelegate {
public:
    AppDelegate(GtkApplication* application, AppInputs inputs);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The start-up sequence (the application's "startup").
    void applicationDidFinishLaunching();
    // The application's "activate": also what a second launch asks for.
    void showWindow();
    void toggleWindow();
    // Runs the bridge's shutdown (once) and ends the main loop.
    void quit();

private:
    class PageView;

    void setupUserContent();
    void setupWebView();
    void setupWindow();
    void setupStatusItem();
    void setupTermination();
    void loadFrontend();

    void didReceiveScriptMessage(const char* handlerName, WebKitJavascriptResult* result);
    gboolean decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    gboolean loadFailed(const char* uri, GError* error);
    void openExternally(const std::string& url);
    gboolean runScriptDialog(WebKitScriptDialog* dialog);

    GtkApplication* application_;
    AppInputs inputs_;
    GLibMainQueue mainQueue_;
    std::unique_ptr<NativeBridge> bridge_;
    std::unique_ptr<DesktopAppearance> appearance_;
    std::unique_ptr<StaticAssetSchemeHandler> staticAssetHandler_;
    std::shared_ptr<PageView> pageView_;
    WebKitUserContentManager* userContent_ = nullptr;
    WebKitWebContext* webContext_ = nullptr;
    WebKitWebView* webView_ = nullptr;
    GtkWidget* window_ = nullptr;
    std::unique_ptr<TrayController> tray_;
    bool quitting_ = false;
    bool loadFailed_ = false;  // the current load failed
};

}  // namespace lumox
