#include "platform/text/large_text.hpp"

#include <cstdint>

#include <sys/mman.h>

namespace lumox {

void reserveLargeText(std::string& text, std::size_t capacity) {
    text.reserve(capacity);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t begin = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (start + text.capacity()) & ~(hugePage - 1);
    // Only whole huge pages inside the room; a refusal leaves 4 KB pages.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace lumox
