#include "standin_core/go_errno_text.hpp"

// Go's syscall.Errno.Error() looks its text up in the errors table of
// syscall/zerrors_linux_amd64.go, which holds the C library's messages with
// a lower-case first letter; the core's listen errors end in it.

#include <cctype>
#include <cstring>

namespace lumox::standin {

std::string goErrnoText(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace lumox::standin
