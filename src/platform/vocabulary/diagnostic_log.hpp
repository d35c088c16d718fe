#pragma once

#include "platform/text/json_writer.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace lumox {

// The append-only diagnostic log. Every line is redacted, stamped and
// appended whole; writers from any thread are serialised.
class DiagnosticLog {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit DiagnosticLog(std::filesystem::path file, Clock clock = std::chrono::system_clock::now);
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // Logs `entry`: the text of its "message" when it is { "message": text },
    // otherwise a rendering of the whole value. Never fails towards the caller.
    void appendWebLog(const Json& entry);
    // Shorthand for appendWebLog({ "message": text }).
    void append(std::string_view message);

    const std::filesystem::path& file() const { return file_; }

    static std::string timestamp(std::chrono::system_clock::time_point when);

private:
    void write(const std::string& line);

    std::filesystem::path file_;
    Clock clock_;
    std::mutex mutex_;
    int fd_ = -1;  // the open log file, guarded by mutex_
    ino_t inode_ = 0;
    dev_t device_ = 0;
};

}  // namespace lumox
