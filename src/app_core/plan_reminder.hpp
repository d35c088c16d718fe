#pragma once

#include <optional>
#include <utility>

namespace lumox {

// The two notices about a plan's end.
enum class PlanNotice { none, expiring, expired };

// How long before its end a plan counts as ending soon.
inline constexpr long long planExpiringWindowSeconds = 3 * 24 * 60 * 60;

// The notice a plan calls for at `now` (seconds since 1970): expired once its
// end has passed (Xboard takes 0, and any time not after now, for an ended
// plan), expiring within its last three days, none for a plan without end or
// no plan at all.
PlanNotice planNoticeAt(bool hasPlan, std::optional<long long> expiresAt, long long now);

// Whole days left, counted up: 1 within the last day.
int planDaysLeft(long long expiresAt, long long now);

// Seconds from `now` until the notice a plan calls for changes; none when it
// never will.
std::optional<long long> secondsUntilPlanNoticeChanges(bool hasPlan, std::optional<long long> expiresAt, long long now);

// Each notice once per plan end: a renewed plan (another end) may be noticed
// again, the same one is not.
class PlanReminder {
public:
    // The notice to show now, if any.
    PlanNotice noticeToShow(bool hasPlan, std::optional<long long> expiresAt, long long now);

private:
    std::optional<std::pair<PlanNotice, long long>> shown_;
};

}  // namespace lumox
