#include "platform/system/file_tail.hpp"

#include "platform/system/output_tail.hpp"

#include <fstream>

namespace lumox {

std::vector<std::string> lastLinesOfFile(const std::filesystem::path& file, std::size_t maxLines,
                                         std::size_t maxBytes) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    const std::streamoff start = size > static_cast<std::streamoff>(maxBytes) ? size - static_cast<std::streamoff>(maxBytes) : 0;
    in.seekg(start);
    std::string text(static_cast<std::size_t>(size - start), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Read from the middle of the file, the first line may be cut: it goes.
    if (start > 0) {
        const auto firstEnd = text.find('\n');
        text.erase(0, firstEnd == std::string::npos ? text.size() : firstEnd + 1);
    }
    OutputTail tail(maxLines, maxBytes);
    tail.append(text);
    return tail.lines();
}

}  // namespace lumox
