// bare_web_view: the baseline of the desktop figures. One GTK window of the
// app's size holding a WebKitGTK web view, the front-end's dist served over
// the app's custom scheme, and the two message channels the app has, with
// nothing of the app behind them:
// - "nativeBridge" answers every call at once with the answer script the
//   app evaluates for a resolved call, carrying the answer text it was given;
// - "nativeLog" prints the message of each line to standard output.
//
//   bare_web_view --dist DIR --data DIR [--answer FILE]
//
// The web view is set up as the app sets up its own (painting in software,
// no GL stack loaded), so the figures compare the app with the web view it
// is built on, not two ways of painting.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int windowWidth = 420;
constexpr int windowHeight = 560;

struct Options {
    std::string dist;
    std::string data;
    std::string answer = "null";  // the answer literal of every call
};

std::string mimeTypeOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (extension == "html") return "text/html";
    if (extension == "js") return "application/javascript";
    if (extension == "css") return "text/css";
    if (extension == "svg") return "image/svg+xml";
    if (extension == "png") return "image/png";
    if (extension == "json") return "application/json";
    return "application/octet-stream";
}

// The dist's files by path; the entry page for the folder itself.
void serveAsset(WebKitURISchemeRequest* request, gpointer data) {
    const auto* options = static_cast<const Options*>(data);
    const char* requested = webkit_uri_scheme_request_get_path(request);
    std::string relative = requested != nullptr ? requested : "";
    if (relative.empty() || relative == "/") relative = "/index.html";
    const std::string file = options->dist + relative;
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (relative.find("..") != std::string::npos)
        error = g_error_new_literal(g_quark_from_static_string("BareScheme"), 1, "refused path");
    else
        g_file_get_contents(file.c_str(), &contents, &length, &error);
    if (error != nullptr) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GBytes* bytes = g_bytes_new_take(contents, length);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
    webkit_uri_scheme_response_set_content_type(response, mimeTypeOf(relative).c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The text of a message's property, or empty when it has none.
std::string propertyText(WebKitJavascriptResult* result, const char* name) {
    JSCValue* body = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_object(body)) return {};
    JSCValue* property = jsc_value_object_get_property(body, name);
    std::string text;
    if (jsc_value_is_string(property)) {
        gchar* value = jsc_value_to_string(property);
        text = value;
        g_free(value);
    }
    g_object_unref(property);
    return text;
}

// The id as a script string literal; the page's ids are plain text.
std::string stringLiteral(const std::string& text) {
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') literal.push_back('\\');
        literal.push_back(c);
    }
    return literal + "\"";
}

struct Bridge {
    const Options* options;
    WebKitWebView* view = nullptr;
};

void answerCall(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* bridge = static_cast<Bridge*>(data);
    const std::string id = propertyText(result, "id");
    if (id.empty()) return;
    const std::string script = "window.__nativeBridgeResolve && window.__nativeBridgeResolve(" + stringLiteral(id) +
                               ", " + bridge->options->answer + ");";
    webkit_web_view_evaluate_javascript(bridge->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void printLogLine(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    std::printf("%s\n", propertyText(result, "message").c_str());
    std::fflush(stdout);
}

bool readOptions(int argc, char** argv, Options& options) {
    for (int index = 1; index + 1 < argc; index += 2) {
        const std::string flag = argv[index];
        const char* value = argv[index + 1];
        if (flag == "--dist") {
            options.dist = value;
        } else if (flag == "--data") {
            options.data = value;
        } else if (flag == "--answer") {
            gchar* text = nullptr;
            if (!g_file_get_contents(value, &text, nullptr, nullptr)) return false;
            options.answer = g_strstrip(text);
            g_free(text);
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !options.dist.empty() && !options.data.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bare_web_view --dist DIR --data DIR [--answer FILE]\n");
        return 2;
    }
    // The app's own settings for a web view that paints in software.
    g_setenv("GDK_GL", "disable", FALSE);
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128", FALSE);
    gtk_init(&argc, &argv);

    const std::string dataFolder = options.data + "/data";
    const std::string cacheFolder = options.data + "/cache";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(context, "lumoxnative", serveAsset, &options, nullptr);

    Bridge bridge{&options};
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::nativeBridge", G_CALLBACK(answerCall), &bridge);
    g_signal_connect(content, "script-message-received::nativeLog", G_CALLBACK(printLogLine), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "nativeBridge");
    webkit_user_content_manager_register_script_message_handler(content, "nativeLog");

    bridge.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(bridge.view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
    gtk_widget_set_size_request(GTK_WIDGET(bridge.view), windowWidth, windowHeight);
    gtk_window_set_default_size(GTK_WINDOW(window), windowWidth, windowHeight);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bridge.view));
    const auto quit = +[](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    };
    for (const int signalNumber : {SIGTERM, SIGINT}) g_unix_signal_add(signalNumber, quit, nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(bridge.view, "lumoxnative://app/");
    // The web view's processes end with this one.
    gtk_main();
    return 0;
}
