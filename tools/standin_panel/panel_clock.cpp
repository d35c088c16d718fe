#include "panel_clock.hpp"

#include <chrono>
#include <cstdio>

namespace lumox::standin {
namespace {

using namespace std::chrono;

constexpr std::int64_t kPanelOffset = 8 * 3600;

sys_days panelDay(std::int64_t unixTime) {
    return floor<days>(sys_seconds(seconds(unixTime + kPanelOffset)));
}

std::int64_t panelMidnight(sys_days day) {
    return duration_cast<seconds>(day.time_since_epoch()).count() - kPanelOffset;
}

}  // namespace

std::int64_t unixNow() {
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string panelDate(std::int64_t unixTime) {
    const year_month_day date(panelDay(unixTime));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::int64_t nextMonthlyReset(std::int64_t now) {
    const year_month_day today(panelDay(now));
    const year_month next = year_month(today.year(), today.month()) + months(1);
    return panelMidnight(sys_days(next / 1));
}

std::int64_t endOfDayAfter(std::int64_t now, int dayCount) {
    return panelMidnight(panelDay(now) + days(dayCount + 1)) - 1;
}

std::int64_t daysUntil(std::int64_t moment, std::int64_t now) {
    if (moment <= now) return 0;
    return (moment - now + 86399) / 86400;
}

std::string httpDate(std::int64_t unixTime) {
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const sys_seconds moment{seconds(unixTime)};
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    const hh_mm_ss time(moment - day);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", weekdays[weekday(day).c_encoding()],
                  static_cast<unsigned>(date.day()), monthNames[static_cast<unsigned>(date.month()) - 1],
                  static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace lumox::standin
