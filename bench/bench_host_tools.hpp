#pragma once

#include <filesystem>

// A tools folder for a benchmark's headless host with gsettings only: it
// knows GNOME's proxy schema and accepts every setting. With no pkill there,
// the host kills no stale core.
std::filesystem::path makeGsettingsOnlyTools(const std::filesystem::path& folder);
