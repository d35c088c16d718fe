#include "platform/system/console_log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace lumox {

void consoleLog(std::string_view message) {
    static std::mutex mutex;
    std::string line = "lumox: ";
    line.append(message);
    line.push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace lumox
