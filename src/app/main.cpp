// lumox: the desktop app.
//
//   lumox [--home DIR] [--resources DIR] [--profile darwin|linux] [--tools DIR] [--user NAME] [--core PATH]
#include "app/app_delegate.hpp"
#include "app/running_instance.hpp"
#include "app_core/app_folders.hpp"
#include "app_core/command_line.hpp"
#include "app_core/instance_id.hpp"
#include "platform/system/user.hpp"
#include "runtime/core_locator.hpp"
#include "web/launch_at_login.hpp"

#include <iostream>
#include <variant>

namespace {

std::variant<lumox::AppInputs, lumox::CommandLineError> appInputs(const lumox::AppCommandLine& line) {
    const lumox::AppFolderFacts facts{lumox::runningExecutable(), LUMOX_INSTALLED_RESOURCES,
                                      lumox::currentHomeFolder(), lumox::currentUserName()};
    auto folders = lumox::appFoldersFor(line, facts);
    if (auto* problem = std::get_if<lumox::CommandLineError>(&folders)) return *problem;
    auto& chosen = std::get<lumox::AppFolders>(folders);
    lumox::AppInputs app{std::move(chosen.platform), {}, std::move(chosen.webDataFolder), std::move(chosen.webCacheFolder)};
    app.bridgeOptions.launchProgram = lumox::runningExecutable();
    app.bridgeOptions.requestedCore = lumox::requestedCorePath(line.core);
    return app;
}

// The web view paints in software (its hardware acceleration is off), so the
// app process needs little GL; GDK's X11 visual probe (GLX) and WebKit's
// DMA-BUF renderer would each load Mesa's software GL stack and LLVM.
// A value the user set already is kept.
// WEBKIT_WEB_RENDER_DEVICE_FILE is left alone although WebKit's render-device
// query opens an EGL display: naming the device skips WebKit's display
// object, and with it the watcher that hands the page GTK's dark preference
// and font settings (WebKitGTK 2.50: the page stays light whatever the
// desktop says).
void keepGlStackUnloaded() {
    g_setenv("GDK_GL", "disable", FALSE);
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = lumox::parseAppCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* problem = std::get_if<lumox::CommandLineError>(&parsed)) {
        std::cerr << "lumox: " << problem->problem << "\n" << lumox::appUsageText();
        return 2;
    }
    if (auto* info = std::get_if<lumox::CommandLineInfo>(&parsed)) {
        std::cout << info->text;
        return std::cout.flush() ? 0 : 1;
    }
    auto chosen = appInputs(std::get<lumox::AppCommandLine>(parsed));
    if (auto* problem = std::get_if<lumox::CommandLineError>(&chosen)) {
        std::cerr << "lumox: " << problem->problem << "\n" << lumox::appUsageText();
        return 2;
    }
    lumox::AppInputs inputs = std::move(std::get<lumox::AppInputs>(chosen));

    keepGlStackUnloaded();
    g_set_prgname("lumox");
    // One instance per data folder: the application id names the folder.
    const std::string dataFolder = lumox::resolvedDataFolder(inputs.platform.appSupport).string();
    const std::string id = lumox::applicationIdForDataFolder(dataFolder);
    GtkApplication* application = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_object_set(application, "register-session", TRUE, nullptr);

    // Only the first instance runs "startup"; a second launch with the same
    // data folder just asks it to "activate" (present its window) and ends.
    lumox::AppDelegate delegate(application, std::move(inputs));
    g_signal_connect_swapped(application, "startup", G_CALLBACK(+[](gpointer self) {
                                 auto* app = static_cast<lumox::AppDelegate*>(self);
                                 app->applicationDidFinishLaunching();
                             }),
                             &delegate);
    g_signal_connect_swapped(application, "activate", G_CALLBACK(+[](gpointer self) {
                                 static_cast<lumox::AppDelegate*>(self)->showWindow();
                             }),
                             &delegate);
    // The window and the tray keep the app alive, hidden or not.
    g_signal_connect(application, "startup", G_CALLBACK(+[](GApplication* app, gpointer) { g_application_hold(app); }),
                     nullptr);

    // Registering first tells a second launch from the first. A second one
    // asks the running instance itself (and waits for it) to present its
    // window, so a bus name some other program holds is not taken for one:
    // GApplication's own registration fails on such a name, or its request
    // to the owner goes unanswered, and the launch would end in silence.
    GError* error = nullptr;
    const bool registered = g_application_register(G_APPLICATION(application), nullptr, &error);
    if (!registered || g_application_get_is_remote(G_APPLICATION(application))) {
        std::string problem;
        if (!registered) {
            problem = error->message;
            g_error_free(error);
        } else if (lumox::presentRunningInstance(G_APPLICATION(application), problem)) {
            g_object_unref(application);
            return 0;
        }
        lumox::reportStartFailure(
            lumox::busNameHasOwner(id)
                ? "another program holds the session bus name " + id + " of the data folder " + dataFolder +
                      " and does not answer as Lumox (" + problem + "); Lumox cannot start for this folder while it runs"
                : "cannot register the application id " + id + " on the session bus: " + problem);
        g_object_unref(application);
        return 1;
    }

    char* programOnly[] = {argv[0], nullptr};
    const int status = g_application_run(G_APPLICATION(application), 1, programOnly);
    g_object_unref(application);
    return status;
}
