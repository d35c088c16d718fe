#include "platform/vocabulary/diagnostic_log.hpp"

#include "platform/system/files.hpp"
#include "platform/text/utf8.hpp"
#include "platform/vocabulary/redaction.hpp"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumox {
namespace {

// The log holds redacted call previews: it is readable by its owner only.
constexpr mode_t logFileMode = 0600;

std::string entryText(const Json& entry) {
    if (entry.is_object()) {
        auto message = entry.find("message");
        if (message != entry.end() && message->is_string()) return message->get<std::string>();
    }
    if (entry.is_string()) return entry.get<std::string>();
    return readableRendering(entry);
}

void writeAll(int fd, const std::string& line) {
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

DiagnosticLog::DiagnosticLog(std::filesystem::path file, Clock clock) : file_(std::move(file)), clock_(std::move(clock)) {}

DiagnosticLog::~DiagnosticLog() {
    if (fd_ >= 0) ::close(fd_);
}

std::string DiagnosticLog::timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

void DiagnosticLog::appendWebLog(const Json& entry) {
    // Text from outside (a process's error output, a page message) may hold
    // ill-formed UTF-8; it is logged with U+FFFD in its place, not dropped.
    const std::string text = redactURLString(repairUtf8(entryText(entry)));
    std::string line;
    line.reserve(text.size() + 24);
    line += '[';
    line += timestamp(clock_());
    line += "] ";
    line += text;
    line += '\n';
    write(line);
}

void DiagnosticLog::append(std::string_view message) { appendWebLog(Json{{"message", message}}); }

void DiagnosticLog::write(const std::string& line) {
    std::lock_guard lock(mutex_);
    // The file stays open between lines; a file deleted or replaced since the
    // last line is let go, so the next line goes to the file now at the path.
    if (fd_ >= 0) {
        struct stat current {};
        if (::stat(file_.c_str(), &current) != 0 || current.st_ino != inode_ || current.st_dev != device_) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0) {
        fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        struct stat opened {};
        if (fd_ >= 0 && ::fstat(fd_, &opened) == 0) {
            inode_ = opened.st_ino;
            device_ = opened.st_dev;
        }
    }
    if (fd_ >= 0) {
        writeAll(fd_, line);
        return;
    }
    try {
        writeFileAtomically(file_, line, logFileMode);
    } catch (const std::filesystem::filesystem_error&) {
        // Logging never fails towards its caller.
    }
}

}  // namespace lumox
