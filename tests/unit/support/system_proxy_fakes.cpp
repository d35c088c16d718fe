#include "support/system_proxy_fakes.hpp"

#include "platform/system/files.hpp"

#include <chrono>
#include <sstream>
#include <thread>

namespace lumox::testing {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

}  // namespace

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string answer(const std::string& argument, const std::string& output, int status) {
    return "if [ \"$1\" = " + shellQuoted(argument) + " ]; then printf '%s' " + shellQuoted(output) + "; exit " +
           std::to_string(status) + "; fi\n";
}

bool eventually(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

SystemProxyFakes::SystemProxyFakes(PlatformKind kind)
    : platform([&] {
          const PlatformInputs inputs{root / "home", root / "resources", "tester", root / "tools"};
          return kind == PlatformKind::Darwin ? Platform::forDarwin(inputs) : Platform::forLinux(inputs);
      }()),
      backends(makeOsBackends(platform)),
      settings(root / "lumox-local.json", root / "no-launch-agent", [] { return RememberedSelection{}; }),
      log(root / "native-webview.log"),
      record_(root / "runs.txt") {
    fs::create_directories(root / "tools");
    fs::create_directories(platform.libs);
}

void SystemProxyFakes::installTool(const std::string& name, const std::string& behaviour) {
    writeScript(root / "tools" / name, behaviour);
}

void SystemProxyFakes::installSysproxy(const std::string& behaviour) {
    writeScript(platform.libs / "sysproxy", behaviour);
}

void SystemProxyFakes::writeScript(const fs::path& file, const std::string& behaviour) const {
    // The line is built first and appended with one write, so runs of
    // programs running at the same time never mix within a line.
    writeText(file, "#!/bin/sh\n"
                    "line=${0##*/}\n"
                    "for argument in \"$@\"; do line=\"$line\t$argument\"; done\n"
                    "printf '%s\\n' \"$line\" >> " +
                        shellQuoted(record_.string()) + "\n" + behaviour + "\nexit 0\n");
    fs::permissions(file, fs::perms::owner_all);
}

std::vector<RecordedRun> SystemProxyFakes::takeRuns() {
    const auto lines = linesOf(readText(record_));
    std::vector<RecordedRun> runs;
    for (std::size_t i = runsTaken_; i < lines.size(); ++i) {
        RecordedRun run;
        std::istringstream fields(lines[i]);
        std::string field;
        while (std::getline(fields, field, '\t')) run.push_back(field);
        runs.push_back(run);
    }
    runsTaken_ = lines.size();
    return runs;
}

std::vector<std::string> SystemProxyFakes::takeLogLines() {
    const auto lines = linesOf(readText(log.file()));
    std::vector<std::string> texts;
    for (std::size_t i = logLinesTaken_; i < lines.size(); ++i) {
        const auto text = lines[i].find("] ");
        texts.push_back(text == std::string::npos ? lines[i] : lines[i].substr(text + 2));
    }
    logLinesTaken_ = lines.size();
    return texts;
}

Json SystemProxyFakes::proxyEnabledSetting() const {
    const Json stored = Json::parse(readText(settings.file()), nullptr, false);
    return stored.is_object() && stored.contains("proxyEnabled") ? stored["proxyEnabled"] : Json();
}

std::string SystemProxyFakes::blockOn(const std::string& argument) const {
    return "if [ \"$1\" = " + shellQuoted(argument) + " ]; then : > " + shellQuoted((root / "blocked").string()) +
           "; while [ ! -e " + shellQuoted((root / "gate").string()) + " ]; do sleep 0.01; done; fi\n";
}

bool SystemProxyFakes::waitUntilBlocked() const {
    return eventually([this] { return fileExists(root / "blocked"); });
}

void SystemProxyFakes::release() const { writeText(root / "gate", ""); }

}  // namespace lumox::testing
