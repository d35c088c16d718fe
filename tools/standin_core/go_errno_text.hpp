#pragma once

// The text mihomo's listener errors end in (listener/listener.go logs Go's
// net.OpError, whose last part is syscall.Errno's text).

#include <string>

namespace lumox::standin {

// A system error as Go's syscall.Errno spells it: the C library's text with
// its first letter in lower case ("no such file or directory", "address
// already in use").
std::string goErrnoText(int error);

}  // namespace lumox::standin
