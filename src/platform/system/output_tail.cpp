#include "platform/system/output_tail.hpp"

namespace lumox {

void OutputTail::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        partial_.append(bytes.substr(0, end));
        if (partial_.size() > maxBytes_) partial_.erase(0, partial_.size() - maxBytes_);
        if (end == std::string_view::npos) break;
        if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
        bytes_ += partial_.size();
        lines_.push_back(std::move(partial_));
        partial_.clear();
        bytes.remove_prefix(end + 1);
    }
    trim();
}

void OutputTail::trim() {
    while (!lines_.empty() && (lines_.size() + (partial_.empty() ? 0 : 1) > maxLines_ ||
                               bytes_ + partial_.size() > maxBytes_)) {
        bytes_ -= lines_.front().size();
        lines_.pop_front();
    }
}

std::vector<std::string> OutputTail::lines() const {
    std::vector<std::string> out(lines_.begin(), lines_.end());
    if (!partial_.empty()) out.push_back(partial_);
    return out;
}

}  // namespace lumox
