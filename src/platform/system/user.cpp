/*
 * Finds the name and home folder of the account the process runs as. The name comes from the
 * password database first and then the environment; the home folder takes the opposite order.
 */
#include "platform/system/user.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace lumox {
namespace {

// The entry's strings point into the caller's buffer, which must outlive them. A missing entry
// gives null just as a failed lookup does.
const passwd* passwordEntry(std::vector<char>& buffer, passwd& entry) {
    buffer.resize(16384);
    passwd* result = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0) return nullptr;
    return result;
}

}  // namespace

std::string currentUserName() {
    std::vector<char> buffer;
    passwd entry{};
    if (const passwd* found = passwordEntry(buffer, entry); found && found->pw_name) return found->pw_name;
    if (const char* name = std::getenv("USER")) return name;
    return {};
}

std::string currentHomeFolder() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer;
    passwd entry{};
    if (const passwd* found = passwordEntry(buffer, entry); found && found->pw_dir) return found->pw_dir;
    return "/";
}

}  // namespace lumox
