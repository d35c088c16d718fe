#include "bench_host_tools.hpp"

#include <fstream>

std::filesystem::path makeGsettingsOnlyTools(const std::filesystem::path& folder) {
    const std::filesystem::path tools = folder / "tools";
    std::filesystem::create_directories(tools);
    const std::filesystem::path gsettings = tools / "gsettings";
    std::ofstream(gsettings) << "#!/bin/sh\n"
                                "if [ \"$1\" = list-schemas ]; then printf 'org.gnome.system.proxy\\n'; fi\n"
                                "exit 0\n";
    std::filesystem::permissions(gsettings, std::filesystem::perms::owner_all);
    return tools;
}
