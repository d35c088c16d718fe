#pragma once

#include "platform/system/process.hpp"

#include <string>
#include <string_view>

namespace lumox {

// The message of one logrus text line (time="…" level=fatal msg="…"), the
// form the core logs in (mihomo log/log.go); the line itself when it has no
// msg field.
std::string logrusMessage(std::string_view line);

// Why a core ended, from what it wrote: its last fatal line (mihomo main.go
// ends a start with "Parse config error: …" that way, on standard output),
// else the last line of standard error (a launcher's own complaint), else
// the last line of standard output. Empty when it wrote nothing.
std::string coreExitReason(const LaunchedOutput& output);

}  // namespace lumox
