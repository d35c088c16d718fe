#pragma once

#include "support/headless_process.hpp"
#include "support/standin_panel_process.hpp"

#include <filesystem>
#include <optional>

// A tools folder for a benchmark's headless host with gsettings only: it
// knows GNOME's proxy schema and accepts every setting. With no pkill there,
// the host kills no stale core.
std::filesystem::path makeGsettingsOnlyTools(const std::filesystem::path& folder);

// The first of the product's fixed ports that something already listens on;
// none when the headless host can have them all.
std::optional<int> busyFixedPort();

// Loads the stand-in panel's demo subscription into `host` and selects its
// node "HK 01"; whether both calls were resolved with true.
bool loadDemoSubscription(lumox::testing::HeadlessProcess& host, const lumox::testing::StandinPanelProcess& panel);
