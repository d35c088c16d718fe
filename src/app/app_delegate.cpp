#include "app/app_delegate.hpp"

#include "app/page_relay.hpp"
#include "app_core/navigation_policy.hpp"
#include "bridge/page_script.hpp"
#include "platform/system/files.hpp"

#include <glib-unix.h>

#include <csignal>
#include <string>

namespace lumox {

// The page as the bridge sees it: answers are evaluated in the main frame's
// page world, on the main thread.
class AppDelegate::PageView final : public WebView {
public:
    explicit PageView(WebKitWebView* view) : view_(view) {}

    void evaluateJavaScript(const std::string& script) override {
        webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }

private:
    WebKitWebView* view_;
};

namespace {

constexpr int windowWidth = 420;
constexpr int windowHeight = 560;

}  // namespace

AppDelegate::AppDelegate(GtkApplication* application, AppInputs inputs)
    : application_(application), inputs_(std::move(inputs)) {}

AppDelegate::~AppDelegate() {
    tray_.reset();
    if (userContent_ != nullptr) g_object_unref(userContent_);
    if (webContext_ != nullptr) g_object_unref(webContext_);
}

void AppDelegate::applicationDidFinishLaunching() {
    // The bridge first: its initialiser runs the whole native start-up.
    bridge_ = std::make_unique<NativeBridge>(inputs_.platform, mainQueue_, inputs_.bridgeOptions);
    // Light or dark before the first page paints, where the portal answers in time.
    appearance_ = std::make_unique<DesktopAppearance>([this](const std::string& line) { bridge_->log().append(line); });
    appearance_->start();
    setupUserContent();
    staticAssetHandler_ = std::make_unique<StaticAssetSchemeHandler>(inputs_.platform.resources / "dist");
    setupWebView();
    pageView_ = std::make_shared<PageView>(webView_);
    bridge_->setWebView(pageView_);
    setupWindow();
    setupStatusItem();
    setupTermination();
    loadFrontend();
    bridge_->restoreProxyIfNeeded();
    // The window comes to the front in "activate", which GLib runs next.
}

void AppDelegate::setupUserContent() {
    userContent_ = webkit_user_content_manager_new();
    // Only the isolated world hears the bridge: WebKitGTK does not say which
    // frame posted, and the relay there runs in our own top frame only.
    g_signal_connect(userContent_, "script-message-received::nativeBridge",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                         static_cast<AppDelegate*>(self)->didReceiveScriptMessage("nativeBridge", result);
                     }),
                     this);
    g_signal_connect(userContent_, "script-message-received::nativeLog",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                         static_cast<AppDelegate*>(self)->didReceiveScriptMessage("nativeLog", result);
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler_in_world(userContent_, "nativeBridge",
                                                                         bridgeScriptWorld);
    webkit_user_content_manager_register_script_message_handler_in_world(userContent_, "nativeLog",
                                                                         bridgeScriptWorld);

    const char* const ownPage[] = {"lumoxnative://app/*", nullptr};
    WebKitUserScript* relay = webkit_user_script_new_for_world(
        pageRelayScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        bridgeScriptWorld, ownPage, nullptr);
    webkit_user_content_manager_add_script(userContent_, relay);
    webkit_user_script_unref(relay);

    const std::string pageScript(nativeCompatibilityScript);
    WebKitUserScript* script =
        webkit_user_script_new(pageScript.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(userContent_, script);
    webkit_user_script_unref(script);
}

void AppDelegate::didReceiveScriptMessage(const char* handlerName, WebKitJavascriptResult* result) {
    // The relay posts every body as its JSON text, which the bridge decodes.
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    gchar* json = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    const bool call =
        bridge_->didReceiveScriptMessage(handlerName, json != nullptr ? std::string_view(json) : std::string_view("null"));
    g_free(json);
    // A command that answered at once has queued its answer: it goes to the
    // page in this turn of the main loop, after whatever was queued before
    // it, and not one turn later (a whole pass over every source the web
    // view keeps).
    if (call) mainQueue_.runPosted();
}

void AppDelegate::setupWebView() {
    // WebKit would make the folders it is given (and ~/.cache above them)
    // with the umask's bits; they hold the page's local storage, the login
    // token among it.
    for (const auto& folder : {inputs_.webDataFolder, inputs_.webCacheFolder}) {
        try {
            createPrivateFolders(folder);
        } catch (const std::filesystem::filesystem_error& error) {
            bridge_->log().append(std::string("native.webview.folder.error: ") + error.what());
        }
    }
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", inputs_.webDataFolder.c_str(), "base-cache-directory",
        inputs_.webCacheFolder.c_str(), nullptr);
    webContext_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    staticAssetHandler_->registerOn(webContext_);

    webView_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_,
                                            "user-content-manager", userContent_, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(webView_);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    // One small window of plain pages: compositing through GL costs the web
    // process about 55 MB (a software GL stack where no GPU driver runs) and
    // buys nothing visible here.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    g_signal_connect(webView_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self) -> gboolean {
                         return static_cast<AppDelegate*>(self)->decidePolicy(decision, type);
                     }),
                     this);
    g_signal_connect(webView_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer self) -> GtkWidget* {
                         WebKitURIRequest* request = webkit_navigation_action_get_request(action);
                         const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
                         if (uri != nullptr && shouldOpenExternally(uri))
                             static_cast<AppDelegate*>(self)->openExternally(uri);
                         return nullptr;
                     }),
                     this);
    g_signal_connect(webView_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                    gpointer self) -> gboolean {
                         return static_cast<AppDelegate*>(self)->loadFailed(uri, error);
                     }),
                     this);
    g_signal_connect(webView_, "script-dialog",
                     G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) -> gboolean {
                         return static_cast<AppDelegate*>(self)->runScriptDialog(dialog);
                     }),
                     this);
    // "native.page.loaded" marks a document that finished loading; a load that
    // failed (or was turned away to the browser) also ends in "finished".
    g_signal_connect(webView_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
                         auto* app = static_cast<AppDelegate*>(self);
                         if (event == WEBKIT_LOAD_STARTED) app->loadFailed_ = false;
                         if (event != WEBKIT_LOAD_FINISHED || app->loadFailed_) return;
                         const char* uri = webkit_web_view_get_uri(view);
                         app->bridge_->log().append(std::string("native.page.loaded: ") + (uri != nullptr ? uri : ""));
                     }),
                     this);
}

void AppDelegate::setupWindow() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_application_add_window(application_, GTK_WINDOW(window_));
    gtk_window_set_title(GTK_WINDOW(window_), "Lumox");
    gtk_widget_set_size_request(GTK_WIDGET(webView_), windowWidth, windowHeight);
    gtk_window_set_default_size(GTK_WINDOW(window_), windowWidth, windowHeight);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webView_));
    // Closing only hides the window: the page keeps running.
    g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    // The bridge streams nothing for a window nobody sees.
    g_signal_connect(window_, "show", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<AppDelegate*>(self)->bridge_->setWindowVisible(true);
                     }),
                     this);
    g_signal_connect(window_, "hide", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<AppDelegate*>(self)->bridge_->setWindowVisible(false);
                     }),
                     this);
    g_signal_connect(window_, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                         const bool control = (event->state & GDK_CONTROL_MASK) != 0;
                         if (!control || (event->keyval != GDK_KEY_q && event->keyval != GDK_KEY_Q)) return FALSE;
                         static_cast<AppDelegate*>(self)->quit();
                         return TRUE;
                     }),
                     this);
    gtk_widget_show_all(window_);
}

void AppDelegate::setupTermination() {
    const auto onSignal = +[](gpointer self) -> gboolean {
        static_cast<AppDelegate*>(self)->quit();
        return G_SOURCE_CONTINUE;
    };
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signalNumber, onSignal, this);
    // The desktop session ending asks "query-end" (the entry registers the
    // session); the app then ends the same way.
    g_signal_connect(application_, "query-end", G_CALLBACK(+[](GtkApplication*, gpointer self) {
                         static_cast<AppDelegate*>(self)->quit();
                     }),
                     this);
}

void AppDelegate::loadFrontend() { webkit_web_view_load_uri(webView_, "lumoxnative://app/"); }

void AppDelegate::showWindow() {
    if (window_ == nullptr) return;
    gtk_widget_show(window_);
    gtk_window_present(GTK_WINDOW(window_));
}

void AppDelegate::toggleWindow() {
    if (window_ != nullptr && gtk_widget_get_visible(window_)) {
        gtk_widget_hide(window_);
        return;
    }
    showWindow();
}

void AppDelegate::quit() {
    if (quitting_) return;
    quitting_ = true;
    if (bridge_) bridge_->shutdown();
    g_application_quit(G_APPLICATION(application_));
}

}  // namespace lumox
