#include "os/linux/autostart_entry.hpp"

#include "os/linux/desktop_entry.hpp"

namespace lumox {

AutostartEntry::AutostartEntry(std::filesystem::path file, std::filesystem::path program)
    : file_(std::move(file)), program_(std::move(program)) {}

std::string AutostartEntry::text() const { return autostartDesktopEntry(program_); }

}  // namespace lumox
