/*
 * Adds up traffic from running totals and from single seconds, counting for totals only what grew
 * since the last reading.
 */
#include "runtime/session_traffic.hpp"

namespace lumox {
namespace {

// From 100 to 130 adds 30; from 100 down to 20 adds 20.
std::uint64_t grownBy(std::uint64_t now, std::uint64_t before) { return now >= before ? now - before : now; }

}  // namespace

void SessionTraffic::reset() {
    carried_ = {};
    lastCore_.reset();
}

void SessionTraffic::observeCoreTotals(TrafficTotals core) {
    if (lastCore_) {
        carried_.up += grownBy(core.up, lastCore_->up);
        carried_.down += grownBy(core.down, lastCore_->down);
    }
    lastCore_ = core;
}

void SessionTraffic::addSecond(TrafficTotals second) {
    carried_.up += second.up;
    carried_.down += second.down;
    // The baseline moves too, so totals read later don't count these bytes again.
    if (lastCore_) {
        lastCore_->up += second.up;
        lastCore_->down += second.down;
    }
}

}  // namespace lumox
