/*
 * Compares a plan's end with the current time; planNoticeAt holds the limits, and both the waiting
 * time and PlanReminder build on its answer.
 */
#include "app_core/plan_reminder.hpp"

namespace lumox {

PlanNotice planNoticeAt(bool hasPlan, std::optional<long long> expiresAt, long long now) {
    if (!hasPlan || !expiresAt) return PlanNotice::none;
    if (*expiresAt <= now) return PlanNotice::expired;
    if (*expiresAt - now <= planExpiringWindowSeconds) return PlanNotice::expiring;
    return PlanNotice::none;
}

int planDaysLeft(long long expiresAt, long long now) {
    constexpr long long day = 24 * 60 * 60;
    const long long left = expiresAt - now;
    // Adding a day less one second rounds up: 1 second left gives 1, 86401 seconds give 172800 /
    // 86400 = 2.
    return left <= 0 ? 0 : static_cast<int>((left + day - 1) / day);
}

std::optional<long long> secondsUntilPlanNoticeChanges(bool hasPlan, std::optional<long long> expiresAt, long long now) {
    switch (planNoticeAt(hasPlan, expiresAt, now)) {
    case PlanNotice::none:
        if (!hasPlan || !expiresAt) return std::nullopt;
        // The wait ends on the first second that counts as expiring: with 300000 seconds left it
        // is 300000 - 259200 = 40800.
        return *expiresAt - planExpiringWindowSeconds - now;
    case PlanNotice::expiring: return *expiresAt - now;
    case PlanNotice::expired: return std::nullopt;
    }
    return std::nullopt;
}

PlanNotice PlanReminder::noticeToShow(bool hasPlan, std::optional<long long> expiresAt, long long now) {
    const PlanNotice notice = planNoticeAt(hasPlan, expiresAt, now);
    if (notice == PlanNotice::none) return notice;
    // A notice other than none implies that expiresAt holds a value. Only the last pair is kept:
    // expiring and expired are different keys, and so is the same notice for a new end.
    const std::pair<PlanNotice, long long> key{notice, *expiresAt};
    if (shown_ == key) return PlanNotice::none;
    shown_ = key;
    return notice;
}

}  // namespace lumox
