#include "standin_core/go_errno_text.hpp"

#include <cctype>
#include <cstring>

namespace lumox::standin {

std::string goErrnoText(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace lumox::standin
