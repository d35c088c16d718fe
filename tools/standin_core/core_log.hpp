#pragma once

#include <string_view>

namespace lumox::standin {

// One log line on standard output, as the core writes them: logrus text
// lines (mihomo log/log.go sets the output to os.Stdout, a full timestamp
// with nanoseconds), e.g.
//   time="2025-02-21T13:06:54.123456789+08:00" level=info msg="RESTful API listening at: 127.0.0.1:33212"
// Lines from several threads never mix.
void logInfo(std::string_view message);
void logError(std::string_view message);
// The line of a start that cannot go on (mihomo main.go: log.Fatalln).
void logFatal(std::string_view message);

}  // namespace lumox::standin
