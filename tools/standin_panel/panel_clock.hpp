#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumox::standin {

// Seconds since the Unix epoch, now.
std::int64_t unixNow();

// The panel's calendar: Xboard installs keep China Standard Time (UTC+8), so
// dates in texts and the monthly traffic reset follow that offset.
std::string panelDate(std::int64_t unixTime);            // Y-m-d
std::int64_t nextMonthlyReset(std::int64_t now);         // 00:00 on the 1st of next month
std::int64_t endOfDayAfter(std::int64_t now, int days);  // 23:59:59 that many days later

// Whole days, rounded up, until the moment; 0 once it has passed.
std::int64_t daysUntil(std::int64_t moment, std::int64_t now);

// An HTTP date (IMF-fixdate), as the Date header carries it.
std::string httpDate(std::int64_t unixTime);

}  // namespace lumox::standin
