#include "standin_core/core_log.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <string>

namespace lumox::standin {
namespace {

// "2006-01-02T15:04:05.000000000Z07:00" in the local zone (mihomo log/log.go
// init: logrus TextFormatter with FullTimestamp and this TimestampFormat).
std::string timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto wholeSeconds = floor<seconds>(now);
    const long long nanos = duration_cast<nanoseconds>(now - wholeSeconds).count();
    const std::time_t seconds = static_cast<std::time_t>(wholeSeconds.count());
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[80];
    const std::size_t used = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    const long minutes = std::labs(offset) / 60;
    if (offset == 0) {
        std::snprintf(text + used, sizeof text - used, ".%09lldZ", nanos);
    } else {
        std::snprintf(text + used, sizeof text - used, ".%09lld%c%02ld:%02ld", nanos, offset < 0 ? '-' : '+',
                      minutes / 60, minutes % 60);
    }
    return text;
}

// logrus TextFormatter writes a value bare when it holds only letters,
// digits and "-._/@^+", and Go-quoted (%q) otherwise (logrus text_formatter.go
// needsQuoting, the formatter mihomo log/log.go sets).
std::string value(std::string_view text) {
    bool bare = !text.empty();
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '/' || c == '@' || c == '^' || c == '+';
        bare = bare && plain;
    }
    if (bare) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\n': quoted += "\\n"; break;
            case '\t': quoted += "\\t"; break;
            case '\r': quoted += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

// "time=... level=... msg=..." on standard output (mihomo log/log.go init sets
// os.Stdout; print writes each event at its level).
void logLine(std::string_view level, std::string_view message) {
    static std::mutex mutex;
    const std::string line = "time=" + value(timestamp()) + " level=" + std::string(level) + " msg=" + value(message);
    std::lock_guard lock(mutex);
    std::cout << line << std::endl;
}

}  // namespace

void logInfo(std::string_view message) { logLine("info", message); }
void logError(std::string_view message) { logLine("error", message); }
void logFatal(std::string_view message) { logLine("fatal", message); }

}  // namespace lumox::standin
