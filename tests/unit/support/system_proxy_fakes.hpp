#pragma once

#include "config/settings_store.hpp"
#include "os/os_backends.hpp"
#include "platform/system/platform_profile.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "support/temp_folder.hpp"

#include <functional>
#include <string>
#include <vector>

namespace lumox::testing {

// One recorded program run: the program's file name, then its arguments.
using RecordedRun = std::vector<std::string>;

// A profile over temporary folders whose OS programs are fakes: POSIX sh
// scripts that append one line per run (the program's name and its
// arguments, tab-separated) to one shared record file, then run a behaviour
// snippet. Also the profile's backends, a settings store and a diagnostic log
// for the system proxy.
class SystemProxyFakes {
public:
    explicit SystemProxyFakes(PlatformKind kind);

    // A fake program in the tools folder, or the sysproxy tool in the libs
    // folder. Install before any system-proxy work starts.
    void installTool(const std::string& name, const std::string& behaviour = "");
    void installSysproxy(const std::string& behaviour = "");

    // The runs recorded since the last call, in order.
    std::vector<RecordedRun> takeRuns();
    // The log's texts (without time stamps) since the last call.
    std::vector<std::string> takeLogLines();
    // The stored "proxyEnabled" value (null when absent).
    Json proxyEnabledSetting() const;

    // A snippet that, when the program's first argument is `argument`, marks
    // the run as blocked and waits until release() is called.
    std::string blockOn(const std::string& argument) const;
    // Waits (with a generous limit) until a blocking snippet has been reached.
    bool waitUntilBlocked() const;
    void release() const;

    TempFolder root;
    Platform platform;
    OsBackends backends;
    SettingsStore settings;
    DiagnosticLog log;

private:
    void writeScript(const fs::path& file, const std::string& behaviour) const;

    fs::path record_;
    std::size_t runsTaken_ = 0;
    std::size_t logLinesTaken_ = 0;
};

// Sh text: the given text as one single-quoted word.
std::string shellQuoted(const std::string& text);
// A snippet that, when the first argument is `argument`, prints `output` to
// standard output and exits with `status`.
std::string answer(const std::string& argument, const std::string& output, int status = 0);

// Polls `condition` until it holds or a generous limit passes.
bool eventually(const std::function<bool()>& condition);

}  // namespace lumox::testing
