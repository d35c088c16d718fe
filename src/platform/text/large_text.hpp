#pragma once

#include <cstddef>
#include <string>

namespace lumox {

// Reserves room for a text of up to `capacity` bytes. Room of many megabytes
// is asked of the kernel in 2 MB pages where it gives them (Linux's
// transparent huge pages on request): a fresh buffer of tens of megabytes
// is otherwise faulted in 4 KB at a time, which costs several times more
// than writing it.
void reserveLargeText(std::string& text, std::size_t capacity);

}  // namespace lumox
